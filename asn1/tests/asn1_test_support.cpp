#include "asn1/tests/asn1_test_support.h"

#include "platform/process_heap.h"

namespace asn1_test {

// As the interface header tells callers to: the process heap.
void Tree::release_encoding(uint8_t* out) { platform::process_heap_free(out); }

}  // namespace asn1_test
