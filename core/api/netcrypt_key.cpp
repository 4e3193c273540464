/*
 * Adapts a network key object and its context to the interface the message code uses. The key's
 * unsigned numbers are clamped to the signed range on the way out, and the UKM calls derive the
 * pairwise key again inside the same object, so later reads see the new state.
 */
#include "core/api/netcrypt_key.h"

#include <climits>
#include <cstring>

#include "core/generator/generator.h"
#include "core/netkey/netkey_pairwise.h"
#include "core/result_codes.h"

namespace core {
namespace {

// Numbers beyond an int's reach stay beyond every recipient's.
std::int32_t clamp(std::uint32_t value) { return value > INT_MAX ? INT_MAX : static_cast<std::int32_t>(value); }

}  // namespace

std::int32_t NetKeyOfContext::network() const { return clamp(key_.network); }
std::int32_t NetKeyOfContext::own_number() const { return clamp(key_.subscriber); }
std::int32_t NetKeyOfContext::count() const { return clamp(key_.count); }

bool NetKeyOfContext::entry(std::int32_t index, std::uint8_t out[netcrypt::ENTRY_SIZE]) const {
  // The count itself is a valid index: with a count of 5, indexes 0 to 5 pass and 6 is refused.
  // Testing for a negative first keeps the cast from turning it into a large number.
  if (index < 0 || static_cast<std::uint32_t>(index) > key_.count) return false;
  std::memcpy(out, key_.entry(static_cast<std::uint32_t>(index)), netcrypt::ENTRY_SIZE);
  return true;
}

cr_result NetKeyOfContext::random32(std::uint8_t out[32]) { return generator_get32(out); }

void NetKeyOfContext::ukm(std::uint8_t out[32]) const { std::memcpy(out, key_.ukm, 32); }

std::int32_t NetKeyOfContext::uses() const { return clamp(key_.uses); }

// A negative count is stored as 0, since the field is unsigned.
void NetKeyOfContext::set_uses(std::int32_t uses) { key_.uses = static_cast<std::uint32_t>(uses < 0 ? 0 : uses); }

// The null stands where adopt_ukm passes a given UKM.
cr_result NetKeyOfContext::renew_ukm() { return netkey::pairwise_derive(&context_.cipher, &key_, nullptr); }

cr_result NetKeyOfContext::adopt_ukm(const std::uint8_t ukm[32]) {
  // Any derivation failure is reported as CR_ERR_FILE_KEY, whatever its own code was.
  return netkey::pairwise_derive(&context_.cipher, &key_, ukm) == CR_OK ? CR_OK : CR_ERR_FILE_KEY;
}

}  // namespace core
