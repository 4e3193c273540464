#include "platform/registry.h"

#include "platform/registry_hive.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "platform/codepage.h"
#include "platform/file_commit.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/lock.h"
#endif

namespace platform {

#ifdef _WIN32

namespace {

HKEY root_key(RegistryRoot root) { return root == RegistryRoot::current_user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

REGSAM view_flags(RegistryView view) {
  if (view == RegistryView::registry32) return KEY_WOW64_32KEY;
  return view == RegistryView::registry64 ? KEY_WOW64_64KEY : 0;
}

bool query_value(HKEY handle, const std::wstring& name, RegistryValue& value) {
  bool ok = false;
  DWORD type = 0;
  DWORD size = 0;
  LONG status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size);
  // The value may grow between the size query and the read: ask again.
  for (int tries = 0; status == ERROR_SUCCESS && tries < 4; ++tries) {
    std::vector<std::uint8_t> data(size);
    DWORD got = size;
    status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &got);
    if (status == ERROR_MORE_DATA) {
      size = got > size ? got : size * 2 + 256;
      status = ERROR_SUCCESS;
      continue;
    }
    if (status == ERROR_SUCCESS) {
      data.resize(got);
      value.type = type;
      value.data.swap(data);
      ok = true;
    }
    break;
  }
  return ok;
}

// RegSetValueExW with the value's bytes followed by a zero character that
// is not counted: Wine's takes the character after a string stored without
// its zero into the value (whatever the memory there holds), and so takes a
// zero.
LONG set_value(HKEY handle, const std::wstring& name, const RegistryValue& value) {
  std::vector<std::uint8_t> padded(value.data);
  padded.resize(value.data.size() + 2, 0);
  return RegSetValueExW(handle, name.c_str(), 0, value.type, value.data.empty() ? nullptr : padded.data(),
                        static_cast<DWORD>(value.data.size()));
}

}  // namespace

bool registry_read(RegistryRoot root, const std::wstring& key, const std::wstring& name, RegistryValue& value,
                   RegistryView view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root_key(root), key.c_str(), 0, KEY_QUERY_VALUE | view_flags(view), &handle) != ERROR_SUCCESS)
    return false;
  const bool ok = query_value(handle, name, value);
  RegCloseKey(handle);
  return ok;
}

bool registry_write(RegistryRoot root, const std::wstring& key, const std::wstring& name,
                    const RegistryValue& value, RegistryView view) {
  if (value.data.size() > 0xFFFFFFFFu) return false;
  HKEY handle = nullptr;
  if (RegCreateKeyExW(root_key(root), key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | view_flags(view), nullptr, &handle, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG status = set_value(handle, name, value);
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

std::unique_ptr<RegistryKey> RegistryKey::open(RegistryRoot root, const std::wstring& path, RegistryView view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root_key(root), path.c_str(), 0, KEY_READ | view_flags(view), &handle) != ERROR_SUCCESS)
    return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(root, path, view, handle));
}

std::unique_ptr<RegistryKey> RegistryKey::create(RegistryRoot root, const std::wstring& path, RegistryView view,
                                                 std::uint32_t* error) {
  HKEY handle = nullptr;
  const LONG status = RegCreateKeyExW(root_key(root), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS | view_flags(view), nullptr, &handle, nullptr);
  if (error != nullptr) *error = static_cast<std::uint32_t>(status);
  if (status != ERROR_SUCCESS) return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(root, path, view, handle));
}

RegistryKey::~RegistryKey() { RegCloseKey(static_cast<HKEY>(handle_)); }

bool RegistryKey::read(const std::wstring& name, RegistryValue& value) const {
  return query_value(static_cast<HKEY>(handle_), name, value);
}

std::uint32_t RegistryKey::write(const std::wstring& name, const RegistryValue& value) {
  if (value.data.size() > 0xFFFFFFFFu) return ERROR_INVALID_PARAMETER;
  return static_cast<std::uint32_t>(set_value(static_cast<HKEY>(handle_), name, value));
}

#else

namespace {

// Serialises the read-modify-replace of the hive files within the process.
Lock& hive_lock() {
  static Lock lock;
  return lock;
}

std::wstring hive_path(RegistryRoot root) {
  if (root == RegistryRoot::local_machine) {
    std::wstring moved = environment("ZARN_REGISTRY_MACHINE");
    return moved.empty() ? L"/etc/zarn/machine.reg" : moved;
  }
  std::wstring moved = environment("ZARN_REGISTRY_USER");
  if (!moved.empty()) return moved;
  std::wstring config = environment("XDG_CONFIG_HOME");
  if (config.empty()) {
    std::wstring home = environment("HOME");
    if (home.empty()) return L"";
    config = home + L"/.config";
  }
  return config + L"/zarn/user.reg";
}

std::wstring root_name(RegistryRoot root) {
  return root == RegistryRoot::current_user ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\";
}

enum class HiveState { loaded, missing, unreadable };

// Reads the whole hive file, bounded.
HiveState read_hive_file(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
  if (path.empty()) return HiveState::unreadable;
  std::FILE* file = open_file(path, "rb");
  if (file == nullptr) return path_exists(path) ? HiveState::unreadable : HiveState::missing;
  std::uint8_t chunk[65536];
  bool too_large = false;
  for (;;) {
    std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    if (got == 0) break;
    if (bytes.size() + got > registry_hive_max_bytes) {
      too_large = true;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return too_large || failed ? HiveState::unreadable : HiveState::loaded;
}

// A missing file is an empty hive.
HiveState load_hive(const std::wstring& path, RegistryHive& hive) {
  std::vector<std::uint8_t> bytes;
  HiveState state = read_hive_file(path, bytes);
  if (state != HiveState::loaded) return state;
  return hive.parse(bytes.data(), bytes.size()) ? HiveState::loaded : HiveState::unreadable;
}

// What a file's inode says of it: equal stamps mean unchanged contents only
// when the file was last changed well before the stamp was taken, since a
// rewrite within one tick of the file system's clock keeps its times.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool operator==(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool operator==(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified == b.modified &&
         a.changed == b.changed;
}

bool stamp_file(const std::wstring& path, FileStamp& stamp) {
  struct stat state {};
  if (stat(from_wide(path, CodePage::utf8).c_str(), &state) != 0) return false;
  stamp = FileStamp{state.st_dev, state.st_ino, state.st_size, state.st_mtim, state.st_ctim};
  return true;
}

// Seconds a change must be in the past before its stamp alone is trusted:
// the file system's clock runs coarser and a little behind the system's.
constexpr time_t stamp_settle_seconds = 2;

bool stamp_settled(const FileStamp& stamp) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return stamp.changed.tv_sec + stamp_settle_seconds < now.tv_sec &&
         stamp.modified.tv_sec + stamp_settle_seconds < now.tv_sec;
}

// The hive a reader sees. Programs read a few dozen values one by one, and
// parsing dominates reading the small file: the last parse of each file is
// kept with the bytes it came from. A settled file whose stamp is unchanged
// is not read again; any other is read and its parse serves while the file
// holds exactly those bytes, which stays right for files rewritten in place
// within one clock tick.
const RegistryHive* hive_for_reading(const std::wstring& path) {
  struct ParsedHive {
    std::wstring path;
    std::vector<std::uint8_t> bytes;
    RegistryHive hive;
    FileStamp stamp;
    bool stamp_trusted = false;
  };
  static ParsedHive parsed[2];  // the machine's and the user's
  // Stamped before reading: a change between the two leaves a stamp older
  // than the bytes, which only costs a read next time.
  FileStamp stamp;
  const bool stamped = stamp_file(path, stamp);
  ParsedHive* slot = &parsed[0];
  for (ParsedHive& candidate : parsed) {
    if (candidate.path == path) {
      slot = &candidate;
      break;
    }
    if (candidate.path.empty()) slot = &candidate;
  }
  if (stamped && slot->path == path && slot->stamp_trusted && slot->stamp == stamp) return &slot->hive;

  std::vector<std::uint8_t> bytes;
  if (read_hive_file(path, bytes) != HiveState::loaded) return nullptr;
  const bool trusted = stamped && stamp_settled(stamp);
  if (slot->path == path && slot->bytes == bytes) {
    slot->stamp = stamp;
    slot->stamp_trusted = trusted;
    return &slot->hive;
  }
  slot->path.clear();
  slot->hive = RegistryHive();
  if (!slot->hive.parse(bytes.data(), bytes.size())) return nullptr;
  slot->path = path;
  slot->bytes.swap(bytes);
  slot->stamp = stamp;
  slot->stamp_trusted = trusted;
  return &slot->hive;
}

// Commits the hive beside the old file and renames it over, so that a
// crash or a full disk leaves the old file whole.
bool store_hive(const std::wstring& path, const RegistryHive& hive, RegistryRoot root) {
  static std::atomic<unsigned> serial{0};
  const std::string native_path = from_wide(path, CodePage::utf8);
  std::size_t slash = native_path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    // The hive's own folder (e.g. ~/.config/zarn) is made when missing.
    mkdir(native_path.substr(0, slash).c_str(), 0700);
  }
  mode_t mode = root == RegistryRoot::local_machine ? 0644 : 0600;
  struct stat old_state {};
  if (stat(native_path.c_str(), &old_state) == 0) mode = old_state.st_mode & 0777;

  FileCommit file(Contents::plain);
  if (!file.create(path + L".new-" + std::to_wstring(getpid()) + L"-" + std::to_wstring(serial++))) return false;
  std::vector<std::uint8_t> bytes = hive.serialize();
  if (!file.set_mode(mode) || !file.write(bytes.data(), bytes.size())) return false;
  return file.commit(path, Placing::replace) == CommitResult::ok;
}

}  // namespace

bool registry_read(RegistryRoot root, const std::wstring& key, const std::wstring& name, RegistryValue& value,
                   RegistryView) {
  LockGuard guard(hive_lock());
  const RegistryHive* hive = hive_for_reading(hive_path(root));
  if (hive == nullptr) return false;
  const RegistryValue* found = hive->find(root_name(root) + key, name);
  if (found == nullptr) return false;
  value = *found;
  return true;
}

bool registry_write(RegistryRoot root, const std::wstring& key, const std::wstring& name,
                    const RegistryValue& value, RegistryView) {
  LockGuard guard(hive_lock());
  const std::wstring path = hive_path(root);
  RegistryHive hive;
  // A hive that cannot be read or parsed is never replaced.
  if (load_hive(path, hive) == HiveState::unreadable) return false;
  if (!hive.set(root_name(root) + key, name, value)) return false;
  return store_hive(path, hive, root);
}

std::unique_ptr<RegistryKey> RegistryKey::open(RegistryRoot root, const std::wstring& path, RegistryView view) {
  LockGuard guard(hive_lock());
  const RegistryHive* hive = hive_for_reading(hive_path(root));
  if (hive == nullptr || !hive->has_key(root_name(root) + path)) return nullptr;
  return std::unique_ptr<RegistryKey>(new RegistryKey(root, path, view, nullptr));
}

std::unique_ptr<RegistryKey> RegistryKey::create(RegistryRoot root, const std::wstring& path, RegistryView view,
                                                 std::uint32_t* error) {
  constexpr std::uint32_t access_denied = 5;
  {
    LockGuard guard(hive_lock());
    const std::wstring file = hive_path(root);
    RegistryHive hive;
    const HiveState state = load_hive(file, hive);
    bool ok = state != HiveState::unreadable;
    if (ok && !hive.has_key(root_name(root) + path))
      ok = hive.create_key(root_name(root) + path) && store_hive(file, hive, root);
    if (!ok) {
      if (error != nullptr) *error = access_denied;
      return nullptr;
    }
  }
  if (error != nullptr) *error = 0;
  return std::unique_ptr<RegistryKey>(new RegistryKey(root, path, view, nullptr));
}

RegistryKey::~RegistryKey() = default;

bool RegistryKey::read(const std::wstring& name, RegistryValue& value) const {
  return registry_read(root_, path_, name, value, view_);
}

std::uint32_t RegistryKey::write(const std::wstring& name, const RegistryValue& value) {
  constexpr std::uint32_t access_denied = 5;
  return registry_write(root_, path_, name, value, view_) ? 0 : access_denied;
}

#endif

bool registry_read_string(RegistryRoot root, const std::wstring& key, const std::wstring& name, std::wstring& text,
                          RegistryView view) {
  RegistryValue value;
  if (!registry_read(root, key, name, value, view)) return false;
  if (value.type != registry_sz && value.type != registry_expand_sz) return false;
  // Up to the first zero character; a missing terminator is tolerated.
  text = registry_utf16_text(value.data.data(), value.data.size());
  return true;
}

bool registry_read_dword(RegistryRoot root, const std::wstring& key, const std::wstring& name, std::uint32_t& number,
                         RegistryView view) {
  RegistryValue value;
  if (!registry_read(root, key, name, value, view)) return false;
  if (value.type != registry_dword || value.data.size() != 4) return false;
  number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
           (static_cast<std::uint32_t>(value.data[3]) << 24);
  return true;
}

}  // namespace platform
