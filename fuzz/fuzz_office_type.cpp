// An Office document's type is read from outside bytes: the fuzzer's bytes,
// after two that say how many of the last bytes count as appended
// signature blocks (0 for none, or more than the file holds), are the
// document. Whatever they hold, the reader stays within what it read and
// gives one of the five types.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/propsheet/office/office_type.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::string document_path() {
  char name[] = "/tmp/fuzz-office-XXXXXX";
  const int fd = mkstemp(name);
  require(fd >= 0);
  close(fd);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const std::string path = document_path();
  const std::int64_t appended = data[0] | (data[1] << 8);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  require(file != nullptr);
  require(std::fwrite(data + 2, 1, size - 2, file) == size - 2);
  std::fclose(file);
  const int type = propsheet::DetectOfficeType(path, appended);
  require(type >= propsheet::office_unknown && type <= propsheet::office_word_zip);
  return 0;
}
