/*
 * Keeps handles, objects and tags in three parallel arrays, where one index describes one entry.
 * Adding appends at count_, after make_room has compacted or grown the arrays if they are full.
 * Removing only blanks an entry, so count_ still includes free ones until the next compaction.
 * release_context takes a context and the objects it owns out in one scan. Nothing here locks; the
 * caller holds the table lock throughout.
 */
#include "core/api/handle_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/api/context.h"
#include "core/result_codes.h"

namespace core {

HandleTable::~HandleTable() { free_arrays(); }

HandleTable& handle_table() {
  static HandleTable table;
  return table;
}

bool HandleTable::contains(cr_handle handle) const { return find(handle) != nullptr; }

cr_handle HandleTable::draw_handle() const {
  for (;;) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(std::rand() & 0xFF) << (8 * i);
    // Sign-extended into the wider handle type of the 64-bit build.
    cr_handle handle = static_cast<cr_handle>(static_cast<std::int32_t>(value));
    // 0 is drawn again because it means "no handle" to callers and marks blanked entries; a value
    // already in use is drawn again so that find stays unambiguous.
    if (value != 0 && !contains(handle)) return handle;
  }
}

cr_handle HandleTable::add(CoreObject* object, std::uint32_t tag) {
  if (object == nullptr) return 0;
  cr_handle handle = draw_handle();
  // Nothing has been stored yet, so a failure here leaves the entries as they were and the object
  // with the caller.
  if (!make_room()) return 0;
  handles_[count_] = handle;
  objects_[count_] = object;
  tags_[count_] = tag;
  ++count_;
  return handle;
}

CoreObject* HandleTable::find(cr_handle handle, std::uint32_t* tag) const {
  if (handle == 0) return nullptr;
  for (std::size_t i = 0; i < count_; ++i) {
    if (handles_[i] == handle && tags_[i] != CR_HANDLE_FREE) {
      if (tag != nullptr) *tag = tags_[i];
      return objects_[i];
    }
  }
  return nullptr;
}

bool HandleTable::remove(cr_handle handle) {
  if (handle == 0) return false;
  for (std::size_t i = 0; i < count_; ++i) {
    if (handles_[i] == handle && tags_[i] != CR_HANDLE_FREE) {
      clear_entry(i);
      return true;
    }
  }
  return false;
}

// Leaves count_ and the other entries' positions alone, which lets release_context clear entries
// while it is scanning.
void HandleTable::clear_entry(std::size_t index) {
  handles_[index] = 0;
  objects_[index] = nullptr;
  tags_[index] = CR_HANDLE_FREE;
  ++free_count_;
}

bool HandleTable::make_room() {
  while (count_ >= capacity_) {
    // Compaction is preferred once 256 entries are free. With 512 of 512 slots taken and 300 free,
    // it leaves 212 in use and no allocation is needed; with only 100 free, the arrays grow to
    // 768.
    if (free_count_ >= growth_step) {
      compact();
    } else if (!grow()) {
      return false;
    }
  }
  return true;
}

// Slides live entries down in order. kept never passes i, so no entry is overwritten before it has
// been read. The tail is blanked afterwards and the free count restarts at 0.
void HandleTable::compact() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (tags_[i] == CR_HANDLE_FREE) continue;
    handles_[kept] = handles_[i];
    objects_[kept] = objects_[i];
    tags_[kept] = tags_[i];
    ++kept;
  }
  for (std::size_t i = kept; i < count_; ++i) {
    handles_[i] = 0;
    objects_[i] = nullptr;
    tags_[i] = CR_HANDLE_FREE;
  }
  count_ = kept;
  free_count_ = 0;
}

bool HandleTable::grow() {
  std::size_t new_capacity = capacity_ + growth_step;
  if (new_capacity > capacity_limit_) return false;
  auto* handles = new (std::nothrow) cr_handle[new_capacity]();
  auto* objects = new (std::nothrow) CoreObject*[new_capacity]();
  auto* tags = new (std::nothrow) std::uint32_t[new_capacity]();
  // All three arrays must exist before the old ones are touched; if one is missing, the others are
  // deleted and the table carries on unchanged.
  if (handles == nullptr || objects == nullptr || tags == nullptr) {
    delete[] handles;
    delete[] objects;
    delete[] tags;
    return false;
  }
  if (count_ > 0) {
    std::memcpy(handles, handles_, count_ * sizeof *handles);
    std::memcpy(objects, objects_, count_ * sizeof *objects);
    std::memcpy(tags, tags_, count_ * sizeof *tags);
  }
  // free_arrays sets the counters to 0 as well, so they are saved first and put back with the new
  // arrays.
  std::size_t count = count_, free_count = free_count_;
  free_arrays();
  handles_ = handles;
  objects_ = objects;
  tags_ = tags;
  capacity_ = new_capacity;
  count_ = count;
  free_count_ = free_count;
  return true;
}

void HandleTable::free_arrays() {
  delete[] handles_;
  delete[] objects_;
  delete[] tags_;
  handles_ = nullptr;
  objects_ = nullptr;
  tags_ = nullptr;
  capacity_ = count_ = free_count_ = 0;
}

int HandleTable::release_context(const cr_context* context) {
  CoreObject* context_object = nullptr;
  // Worked out before anything is cleared: stays true when all live entries refer to the same
  // object.
  bool only_one_object = true;
  const CoreObject* first = nullptr;
  for (std::size_t i = 0; i < count_; ++i) {
    if (tags_[i] == CR_HANDLE_FREE) continue;
    if (first == nullptr) first = objects_[i];
    if (objects_[i] != first) only_one_object = false;
  }

  int contexts = 0;
  int others = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    std::uint32_t tag = tags_[i];
    CoreObject* object = objects_[i];
    // Inside this switch, continue skips to the next entry and leaves this one in the table, while
    // break goes on to clear it and let go of its object. Hashes and public keys are left in
    // place.
    switch (tag) {
      case CR_HANDLE_FREE:
      case CR_HANDLE_HASH:
      case CR_HANDLE_PUBKEY:
        continue;
      case CR_HANDLE_CONTEXT:
        if (object != static_cast<const CoreObject*>(context)) continue;
        context_object = object;
        ++contexts;
        break;
      case CR_HANDLE_ELGKEY:
      case CR_HANDLE_NETKEY:
      case CR_HANDLE_PKBASE:
        if (object->owner() != context) continue;
        ++others;
        break;
      default:
        contexts += 2;  // a foreign tag: never a clean release
        continue;
    }
    clear_entry(i);
    // The table's hold; a call that found the object still holds its own.
    if (object != context_object) object->let_go();
  }
  // The context is let go last, after the objects it owns, wherever it stood in the table.
  if (context_object != nullptr) context_object->let_go();

  if (only_one_object && first == context_object && context_object != nullptr) free_arrays();
  // A context that owned two keys gives contexts 1 and others 2, hence CR_OPEN_OBJECTS + 2. An
  // unknown tag adds 2 to contexts, so the sum can't be 1 and the answer is CR_ERR_NOT_INIT.
  if (contexts != 1) return CR_ERR_NOT_INIT;
  return others == 0 ? CR_OK : CR_OPEN_OBJECTS + others;
}

}  // namespace core
