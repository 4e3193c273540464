// A line typed as a secret (a password) or a key record read for one call:
// its bytes are overwritten with zeros whenever it goes, however the run
// ends (the tool's ends unwind through it).
#pragma once

#include <cstddef>
#include <string>

namespace operations {

void wipe_bytes(void* data, std::size_t size);

class SecretText {
 public:
  // Room for any line the tool reads, so that the text never moves and
  // leaves a copy behind.
  SecretText() { text_.reserve(256); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { clear(); }

  std::string& text() { return text_; }
  const std::string& text() const { return text_; }
  void clear() {
    wipe_bytes(&text_[0], text_.size());
    text_.clear();
  }

 private:
  std::string text_;
};

}  // namespace operations
