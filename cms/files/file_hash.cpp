/*
 * Computes a digest by feeding bytes to the bound core's hash functions. Both entry points bind
 * the core, check that the four functions are there, open a temporary context and then a hash
 * object, in that order, and return the first failing code. The file path also measures the file
 * beforehand and compares that size with the bytes it hashed, so a file cut short or grown in
 * between gives an error, not a digest.
 */
#include "cms/files/file_hash.h"

#include <cstdio>
#include <memory>

#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "platform/file.h"
#include "platform/file_read.h"
#include "platform/file_system.h"

namespace cms {
namespace {

constexpr std::int64_t kFourGiB = std::int64_t{1} << 32;

bool hash_functions_bound(const CoreFunctions& f) {
  return f.hash_open != nullptr && f.hash_calc != nullptr && f.hash_return != nullptr && f.hash_close != nullptr;
}

// The file's size, -1 when it cannot be measured or is 4 GiB or more.
std::int64_t measured_size(const std::wstring& path) {
  std::FILE* file = platform::open_file(path, "rb");
  if (file == nullptr) return -1;
  std::int64_t size = platform::file_length(file);
  std::fclose(file);
  return size >= kFourGiB ? -1 : size;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Closes the hash handle on whichever path the caller leaves by; a handle still 0 is not closed.
// It holds a reference to the function table, which must outlive it.
class HashObject {
 public:
  explicit HashObject(const CoreFunctions& f) : f_(f) { result_ = f_.hash_open(&handle_); }
  ~HashObject() {
    if (handle_ != 0) f_.hash_close(handle_);
  }
  int result() const { return result_; }
  cr_handle handle() const { return handle_; }

 private:
  const CoreFunctions& f_;
  cr_handle handle_ = 0;
  int result_;
};

}  // namespace

int hash_file(const std::wstring& path, std::uint8_t* out, int* length) {
  int bound = bind_core(nullptr, 0);
  if (bound != CMS_OK) return bound;
  const CoreFunctions& f = core();
  if (!hash_functions_bound(f)) return CMS_ERR_CORE_LEVEL;
  TemporaryContext context;
  if (context.result() != CMS_OK) return context.result();
  // Measured through a handle of its own. The result is judged after the second open, so a missing
  // file answers CMS_ERR_OPEN although its size is -1 too.
  const std::int64_t size = measured_size(path);
  std::unique_ptr<std::FILE, FileCloser> file(platform::open_file(path, "rb"));
  if (!file) return CMS_ERR_OPEN;
  if (size < 0) return CMS_ERR_SEEK;
  // Declared after the context, so it is destroyed first and the hash closes while the context is
  // still open.
  HashObject hash(f);
  if (hash.result() != CMS_OK) return hash.result();
  std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[kHashPiece]);
  if (!piece) return CMS_ERR_NO_MEMORY;
  std::int64_t total = 0;
  for (;;) {
    const std::size_t n = platform::read_some(file.get(), piece.get(), kHashPiece);
    if (n == 0) break;
    int result = f.hash_calc(hash.handle(), piece.get(), static_cast<int>(n));
    if (result != CMS_OK) return result;
    total += static_cast<std::int64_t>(n);
  }
  // A file of 400,000 bytes comes as 163,840, 163,840 and 72,320 when the reads fill the piece;
  // the sum must match the measured size.
  if (total != size) return CMS_ERR_READ;
  return f.hash_return(hash.handle(), out, length);
}

int hash_buffer(const std::uint8_t* data, int length, std::uint8_t* out, int* out_length) {
  int bound = bind_core(nullptr, 0);
  if (bound != CMS_OK) return bound;
  const CoreFunctions& f = core();
  if (!hash_functions_bound(f)) return CMS_ERR_CORE_LEVEL;
  TemporaryContext context;
  if (context.result() != CMS_OK) return context.result();
  HashObject hash(f);
  if (hash.result() != CMS_OK) return hash.result();
  int result = f.hash_calc(hash.handle(), data, length);
  if (result != CMS_OK) return result;
  return f.hash_return(hash.handle(), out, out_length);
}

}  // namespace cms
