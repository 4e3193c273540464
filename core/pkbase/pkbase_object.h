// The object behind a public-key base handle. A base is a file (or a
// memory image) of entries, each 288 + E bytes:
//
//   0   public-key record (256)
//   256 key identifier, zero-padded (32); a first byte of 0 marks a free entry
//   288 extra data (E), fixed for the base by its user: 0 for key bases,
//       576 for certificate bases
//
// Administrators' signature blocks may be stacked after the last entry;
// they are never read as entries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/core_object.h"
#include "core/pubkey/key_objects.h"

struct cr_context;

constexpr int PKBASE_ENTRY_FIXED = PUBLIC_KEY_RECORD_SIZE + KEY_ID_FIELD_SIZE;  // 288
constexpr int PKBASE_MAX_EXTRA = 32000;
constexpr int PKBASE_WINDOW_SIZE = 24576;

enum class PkbaseKind {
  read_only_file,  // the base file itself, opened for reading
  work_copy,       // a writable base: all changes go to a private copy
  memory,          // a read-only private copy of a caller's buffer
};

struct cr_pkbase final : CoreObject {
  cr_context* context = nullptr;
  PkbaseKind kind = PkbaseKind::read_only_file;
  int extra_size = 0;                     // E
  std::int64_t length = 0;                // bytes in the file or image
  std::int64_t entries_end = 0;           // where trailing signature blocks start (length without any)
  std::FILE* file = nullptr;              // the base file or the work copy
  std::wstring work_path;                 // the work copy, deleted on release
  std::wstring base_path;                 // the file the base was opened from, if any
  std::unique_ptr<std::uint8_t[]> image;  // a memory base's bytes
  std::int64_t position = 0;              // where findnext goes on

  // Bytes of the file read ahead, so a scan does not read entry by entry.
  std::unique_ptr<std::uint8_t[]> window;
  std::int64_t window_start = 0;
  std::size_t window_length = 0;

  // The entry a scan found last.
  std::uint8_t record[PUBLIC_KEY_RECORD_SIZE] = {};
  char id[KEY_ID_FIELD_SIZE + 1] = {};
  std::int64_t entry_offset = 0;

  std::int64_t entry_size() const { return PKBASE_ENTRY_FIXED + static_cast<std::int64_t>(extra_size); }
  bool writable() const { return kind == PkbaseKind::work_copy; }

  cr_context* owner() const override { return context; }
  // Closes the file and deletes the work copy, then frees the base.
  void release() override;
};
