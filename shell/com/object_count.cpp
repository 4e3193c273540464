#include "shell/com/object_count.h"

#include <atomic>

namespace shellcom {
namespace {

std::atomic<long> count{0};

}  // namespace

void object_created() { ++count; }
void object_destroyed() { --count; }
long live_objects() { return count.load(); }
HRESULT can_unload_now() { return count.load() == 0 ? S_OK : S_FALSE; }

}  // namespace shellcom
