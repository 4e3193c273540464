// The process's table of handles: every object the core hands out is
// registered here with its type tag, and found again by a linear scan.
// The table grows in steps of 256 entries and is compacted only when it is
// full and at least 256 entries are free.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/core_object.h"
#include "core/cr_api.h"

namespace core {

class HandleTable {
 public:
  static constexpr std::size_t growth_step = 256;

  HandleTable() = default;
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // The caller holds the table lock for every call below.

  // A fresh random handle for the object, or 0 when the object is null or
  // the table cannot grow (the object then stays the caller's).
  cr_handle add(CoreObject* object, std::uint32_t tag);

  // The object behind the handle and its tag, or null for an unknown handle.
  CoreObject* find(cr_handle handle, std::uint32_t* tag = nullptr) const;

  // Forgets the handle; the entry is reused after the next compaction.
  bool remove(cr_handle handle);

  // Takes a context out of the table with the keys, network keys and bases
  // it owns, and lets go of the table's hold on each of them.
  // CR_OK when only the context went, CR_OPEN_OBJECTS + n when n owned
  // objects went too, CR_ERR_NOT_INIT when not exactly one context was counted.
  int release_context(const cr_context* context);

  std::size_t capacity() const { return capacity_; }
  std::size_t used() const { return count_ - free_count_; }

  // Makes growth fail beyond this many entries (tests of a full table).
  void set_capacity_limit(std::size_t limit) { capacity_limit_ = limit; }

 private:
  bool contains(cr_handle handle) const;
  cr_handle draw_handle() const;
  bool make_room();
  void compact();
  bool grow();
  void clear_entry(std::size_t index);
  void free_arrays();

  cr_handle* handles_ = nullptr;
  CoreObject** objects_ = nullptr;
  std::uint32_t* tags_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
  std::size_t free_count_ = 0;
  std::size_t capacity_limit_ = SIZE_MAX;
};

// The process's table; guard it with table_lock().
HandleTable& handle_table();

}  // namespace core
