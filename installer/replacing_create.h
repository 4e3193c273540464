// Creating an extracted file over one that is in use: when the creation
// fails, the file there is moved aside to a name of its own in the same
// folder (locked_name.h), that name is deleted at the next restart of
// Windows, and the creation is tried again. A file that is loaded (a shell
// extension) may be moved though it cannot be written, so its replacement
// is written at once.
#pragma once

#include <optional>
#include <string>

namespace installer {

// The steps, over the archive library's own creation on Windows and over a
// script in tests.
class ReplacingSteps {
 public:
  virtual ~ReplacingSteps() = default;
  virtual bool create() = 0;
  virtual std::optional<std::wstring> temp_name(const std::wstring& name) = 0;
  // Renames without replacing anything.
  virtual bool move(const std::wstring& from, const std::wstring& to) = 0;
  virtual bool delete_at_restart(const std::wstring& name) = 0;
};

struct ReplacingResult {
  bool created = false;
  // The file was created after its old copy was moved aside: the old copy
  // goes at the next restart.
  bool restart_needed = false;
};

// At most this many moves per call; the creation is not tried after the last.
constexpr int replacing_moves = 30;

// When the creation still fails after a move, or the deletion cannot be
// scheduled, the old file is moved back to its name, so that a failed
// replacement never loses the installed file.
ReplacingResult create_replacing_locked(const std::wstring& name, ReplacingSteps& steps);

}  // namespace installer
