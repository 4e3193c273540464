/*
 * Hashes a file in one reading into one or two digests and turns each into a 32-byte control value
 * that ends in its own checksum. The opened file passes to `digests_of`, which feeds every piece
 * to each hash object in use; `finish_value` then completes the results. Values reach the caller
 * only after the whole run has succeeded. The single-value call is the same run with the second
 * form switched off.
 */
#include "operations/keys/control_value.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/checksums.h"
#include "operations/files/core_text.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_system.h"

namespace operations {
namespace {

constexpr int control_hashed = 30;
constexpr std::size_t control_read_piece = 16384;

constexpr int result_no_memory = 1;
constexpr int result_cannot_open = 12;
constexpr int result_read_fault = 46;

// One hash object per form; `calc` null leaves the form out.
struct Digest {
  // `digests_of` calls this without testing it, so its `count` must leave out a form whose pointer
  // is null.
  decltype(binding::CoreTable::cr_hash_calc) calc = nullptr;
  cr_handle hash = 0;
  unsigned char value[control_value_size] = {};
};

// The digests of the whole file, read once to the length it had when
// opened: 0, a read fault (a read that stops short of that length, or
// fails) or the first failing hash call's code.
int digests_of(const binding::CoreTable& core, std::FILE* file, Digest* digests, int count) {
  const std::int64_t size = platform::file_length(file);
  if (size < 0) return result_read_fault;
  std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[control_read_piece]);
  if (!piece) return result_no_memory;
  int result = 0;
  for (int d = 0; d < count && result == 0; ++d) result = core.cr_hash_open(&digests[d].hash);
  // The length is fixed before the loop, so bytes appended later are not hashed. An empty file
  // skips the loop and gets the digest of no data.
  for (std::int64_t done = 0; result == 0 && done < size;) {
    const std::size_t want = size - done < static_cast<std::int64_t>(control_read_piece)
                                 ? static_cast<std::size_t>(size - done)
                                 : control_read_piece;
    const std::size_t got = platform::read_some(file, piece.get(), want);
    // A piece that came with a stream error is dropped, not hashed.
    if (got == 0 || std::ferror(file)) {
      result = result_read_fault;
      break;
    }
    for (int d = 0; d < count && result == 0; ++d)
      result = digests[d].calc(digests[d].hash, piece.get(), static_cast<int>(got));
    done += static_cast<std::int64_t>(got);
  }
  // Runs after a failure too, so that the objects already opened are closed; once `result` is set,
  // no further digest is taken.
  for (int d = 0; d < count; ++d) {
    int length = control_value_size;
    if (result == 0) result = core.cr_hash_return(digests[d].hash, digests[d].value, &length);
    if (result == 0 && length != control_value_size) result = result_read_fault;
    if (digests[d].hash != 0) core.cr_hash_close(digests[d].hash);
  }
  return result;
}

void finish_value(const unsigned char* digest, unsigned char* value) {
  std::memcpy(value, digest, control_value_size);
  const std::uint16_t crc = crc16_control(digest, control_hashed);
  // Low byte first: a CRC of 0x1234 puts 0x34 at 30 and 0x12 at 31.
  value[30] = static_cast<unsigned char>(crc & 0xFF);
  value[31] = static_cast<unsigned char>(crc >> 8);
}

}  // namespace

std::uint16_t crc16_control(const unsigned char* data, std::size_t length) { return ::crc16_compute(data, length); }

bool ControlValues::matches(const unsigned char stored[control_value_size]) const {
  // Without `has_second`, `second` holds no computed value and must not take part in the
  // comparison.
  return std::memcmp(stored, first, control_value_size) == 0 ||
         (has_second && std::memcmp(stored, second, control_value_size) == 0);
}

int computed_control_values(const binding::CoreTable& core, const std::string& path, ControlValues& values) {
  std::FILE* file = platform::open_file(wide_path(path), "rb");
  if (file == nullptr) return result_cannot_open;
  Digest digests[2];
  digests[0].calc = core.cr_hash_calc;
  digests[1].calc = core.cr_hash_calc_v4;
  const int count = core.cr_hash_calc_v4 != nullptr ? 2 : 1;
  const int result = digests_of(core, file, digests, count);
  std::fclose(file);
  if (result != 0) return result;
  finish_value(digests[0].value, values.first);
  values.has_second = count == 2;
  if (values.has_second) finish_value(digests[1].value, values.second);
  return 0;
}

int computed_control_value(const binding::CoreTable& core, const std::string& path,
                           unsigned char value[control_value_size]) {
  // The table is copied so that clearing the pointer does not change the caller's core.
  binding::CoreTable first_form = core;
  first_form.cr_hash_calc_v4 = nullptr;
  ControlValues values;
  const int result = computed_control_values(first_form, path, values);
  if (result == 0) std::memcpy(value, values.first, control_value_size);
  return result;
}

}  // namespace operations
