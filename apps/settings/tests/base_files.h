// Key and certificate bases for the viewer's tests, made by the core from
// keys it generates; certificate records' extra parts in the key
// generation's layout.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>


namespace settings_test {

using Bytes = std::vector<std::uint8_t>;

// The fields of a certificate record from offset 288; `form` is the byte
// at 547 (2 in the newer form, a letter in the older).
struct Owner {
  std::wstring name = L"Иванов Иван Иванович", position = L"Бухгалтер", code = L"ABCD", subdivision = L"Отдел";
  std::string start = "01.01.2026", end = "01.04.2027";
  std::uint8_t form = 2;
  std::wstring centre = L"Центр, Москва", relations = L"Клиент";
};

// The 576-byte extra part of a certificate record.
Bytes extra_part(const Owner& owner);

// A base at `path` of new keys under the identifiers (UTF-8), each entry with its
// extra part when `extras` is given (a certificate base); made in a context
// of its own, the generator seeded from scripted input.
void make_base(const std::filesystem::path& path, const std::vector<std::string>& ids,
               const std::vector<Bytes>& extras = {});

Bytes read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const Bytes& bytes);

}  // namespace settings_test
