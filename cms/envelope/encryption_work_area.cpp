/*
 * Sizes the block: 100 slots of 172 bytes, 17200 in all.
 */
#include "cms/envelope/encryption_work_area.h"

namespace cms {

EncryptionWorkArea::EncryptionWorkArea() : block_(static_cast<std::size_t>(kMaxRecipients) * kSlotBytes) {}

}  // namespace cms
