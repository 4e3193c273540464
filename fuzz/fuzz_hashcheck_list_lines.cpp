// The checker's list files: lines read as a 520-byte line buffer reads
// them, split at their TAB, hashes in both print forms, stream-hash lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/hashcheck/hash_text.h"

namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'a' && a[i] <= 'f' ? static_cast<char>(a[i] - 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

void check_hash(const std::string& text) {
  for (hashcheck::PrintForm form : {hashcheck::PrintForm::bytes, hashcheck::PrintForm::words}) {
    const std::optional<hashcheck::HashValue> value = hashcheck::parse_hash_text(text, form);
    if (!value) continue;
    // What parses prints back as itself, up to the letters' case.
    if (!same_ignoring_case(text, hashcheck::hash_text(value->bytes, form, false))) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  std::size_t taken = 0;
  for (std::string line; hashcheck::read_list_line(file, line);) {
    if (line.size() > 519) std::abort();
    taken += line.size();
    const hashcheck::ListLine parsed = hashcheck::split_list_line(line);
    if (parsed.name.find('\t') != std::string::npos) std::abort();
    if (parsed.has_hash) check_hash(parsed.hash);
    if (hashcheck::is_stream_line(line)) check_hash(line.substr(hashcheck::stream_prefix_length));
  }
  std::fclose(file);
  if (taken > size) std::abort();
  return 0;
}
