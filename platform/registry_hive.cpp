/*
 * Turns registry-export text into an in-memory tree of keys and values, answers lookups and edits
 * on it, and writes it back as text. Parsing decodes the bytes to wide text by their opening bytes
 * or first line, splits that into lines and feeds each section or value into one map; serializing
 * walks the same map in order of first appearance. Each public lookup or edit first normalizes the
 * path and then folds it, so spelling variants and root abbreviations reach the same entry. One
 * counter numbers both keys and values, which is how file order survives storage in maps sorted by
 * folded name. Strings are held as UTF-16LE bytes whatever the source encoding was.
 */
#include "platform/registry_hive.h"

#include <algorithm>
#include <cstdio>

#include "platform/codepage.h"

namespace platform {

namespace {

// The parser compares the trimmed first line with one of these two; the serializer writes only the
// version 5 form, so a REGEDIT4 text changes form once it is saved.
const wchar_t kHeader5[] = L"Windows Registry Editor Version 5.00";
const wchar_t kHeader4[] = L"REGEDIT4";
constexpr std::size_t kMaxKeyComponentChars = 255;
// Counts the components below the root, not the root itself.
constexpr std::size_t kMaxKeyDepth = 512;

bool odd(unsigned c) { return (c & 1u) != 0; }

// Where wchar_t has two bytes a code point above U+FFFF must go in as a surrogate pair; where it
// has four, one element holds it. Text lengths therefore differ between platforms for such
// characters.
void append_code_point(std::wstring& out, std::uint32_t cp) {
  if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
    cp -= 0x10000;
    out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<wchar_t>(cp));
  }
}

// UTF-16LE code units to wide text; stops at the first zero unit when asked.
std::wstring utf16_to_wide(const std::uint8_t* data, std::size_t size, bool stop_at_zero) {
  std::wstring out;
  out.reserve(size / 2);
  // An odd last byte is dropped by the division, so the loop reads whole units only.
  std::size_t units = size / 2;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t u = data[2 * i] | (static_cast<std::uint32_t>(data[2 * i + 1]) << 8);
    if (u == 0 && stop_at_zero) break;
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      std::uint32_t v = data[2 * i + 2] | (static_cast<std::uint32_t>(data[2 * i + 3]) << 8);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        // Joins a pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra increment skips the low half, which has been consumed.
        append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
        ++i;
        continue;
      }
    }
    // Reached by a surrogate only when it has no partner, since proper pairs have already
    // continued the loop.
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    out.push_back(static_cast<wchar_t>(u));
  }
  return out;
}

void put_unit(std::vector<std::uint8_t>& out, std::uint32_t u) {
  out.push_back(static_cast<std::uint8_t>(u & 0xFF));
  out.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
}

// Adds no terminating zero; callers that store a string append it themselves. With a two-byte
// wchar_t the surrogate halves are already separate elements and pass through unchanged.
void put_utf16(std::vector<std::uint8_t>& out, const std::wstring& text) {
  for (wchar_t w : text) {
    std::uint32_t cp = static_cast<std::uint32_t>(w);
    // A negative wchar_t also lands here, because the cast to unsigned makes it larger than any
    // code point.
    if (cp > 0x10FFFF) cp = 0xFFFD;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      put_unit(out, 0xD800 + (cp >> 10));
      put_unit(out, 0xDC00 + (cp & 0x3FF));
    } else {
      put_unit(out, cp);
    }
  }
}

bool is_space(wchar_t c) { return c == L' ' || c == L'\t'; }

// Lines are split at LF alone, so the CR of a CRLF ending is removed here, together with blanks
// before or after it.
std::wstring trim(const std::wstring& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && (is_space(s[e - 1]) || s[e - 1] == L'\r')) --e;
  return s.substr(b, e - b);
}

int hex_digit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The word must be given in lower case, because only the text is folded. Running out of text
// counts as a mismatch, so a short line is never read past its end.
bool starts_with_folded(const std::wstring& s, std::size_t pos, const wchar_t* word) {
  for (std::size_t i = 0; word[i] != 0; ++i)
    if (pos + i >= s.size() || registry_fold_char(s[pos + i]) != word[i]) return false;
  return true;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool read_quoted(const std::wstring& s, std::size_t& pos, std::wstring& out) {
  out.clear();
  ++pos;
  while (pos < s.size()) {
    wchar_t c = s[pos++];
    if (c == L'"') return true;
    if (c != L'\\') {
      out.push_back(c);
      continue;
    }
    if (pos >= s.size()) return false;
    wchar_t e = s[pos++];
    switch (e) {
      case L'\\': out.push_back(L'\\'); break;
      case L'"': out.push_back(L'"'); break;
      case L'n': out.push_back(L'\n'); break;
      case L'r': out.push_back(L'\r'); break;
      default: return false;
    }
  }
  return false;
}

// Nothing but blanks or a comment after the data.
bool rest_is_empty(const std::wstring& s, std::size_t pos) {
  while (pos < s.size() && is_space(s[pos])) ++pos;
  return pos == s.size() || s[pos] == L';';
}

// Line breaks have to be escaped because the parser cuts the text into lines before it looks at
// quotes; a raw one would split the value in two.
std::wstring escape(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 2);
  for (wchar_t c : text) {
    switch (c) {
      case L'\\': out += L"\\\\"; break;
      case L'"': out += L"\\\""; break;
      case L'\n': out += L"\\n"; break;
      case L'\r': out += L"\\r"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// A REG_SZ whose bytes are exactly text + one zero unit, without inner zeros.
bool plain_string_form(const RegistryValue& value) {
  const auto& d = value.data;
  if (d.size() < 2 || d.size() % 2 != 0) return false;
  if (d[d.size() - 2] != 0 || d[d.size() - 1] != 0) return false;
  for (std::size_t i = 0; i + 2 < d.size(); i += 2)
    if (d[i] == 0 && d[i + 1] == 0) return false;
  // Lone surrogates would not survive the text form.
  for (std::size_t i = 0; i + 2 < d.size(); i += 2) {
    unsigned u = d[i] | (d[i + 1] << 8);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The low half must lie before the terminator. With 3D D8 00 00, i + 4 is 4 and d.size() - 2
      // is 2, so the lone high half is refused.
      if (i + 4 > d.size() - 2) return false;
      unsigned v = d[i + 2] | (d[i + 3] << 8);
      if (v < 0xDC00 || v > 0xDFFF) return false;
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// Either spelling is accepted on input, but the full name is what gets stored, so both lead to the
// same key.
const struct {
  const wchar_t* name;
  const wchar_t* alias;
} kRoots[] = {
    {L"HKEY_CURRENT_USER", L"HKCU"},   {L"HKEY_LOCAL_MACHINE", L"HKLM"},  {L"HKEY_CLASSES_ROOT", L"HKCR"},
    {L"HKEY_USERS", L"HKU"},           {L"HKEY_CURRENT_CONFIG", L"HKCC"},
};

}  // namespace

// Maps one character to exactly one character, so folding keeps the length and positions of a
// text; make_key relies on this. The results are the map keys of the hive, so a change here
// changes which names count as equal.
wchar_t registry_fold_char(wchar_t c) {
  const unsigned u = static_cast<unsigned>(c);
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<wchar_t>(u + 32) : c;
  // 0xD7 is the multiplication sign, which sits among the capital letters but has no lower case.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<wchar_t>(u + 32);
  if (u == 0xB5) return static_cast<wchar_t>(0x3BC);
  if (u >= 0x100 && u <= 0x17F) {
    // These four have no simple one-to-one partner within the pair pattern used below and stay as
    // they are.
    if (u == 0x130 || u == 0x131 || u == 0x138 || u == 0x149) return c;
    if (u == 0x178) return static_cast<wchar_t>(0xFF);
    if (u == 0x17F) return L's';
    // In these two runs the capitals have odd codes, the reverse of the rest of the block: 0x139
    // folds to 0x13A, while 0x100 folds to 0x101 by the line after.
    if ((u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E))
      return odd(u) ? static_cast<wchar_t>(u + 1) : c;
    return odd(u) ? c : static_cast<wchar_t>(u + 1);
  }
  // 0x3A2 is an unassigned gap in the run of Greek capitals.
  if (u >= 0x391 && u <= 0x3AB && u != 0x3A2) return static_cast<wchar_t>(u + 32);
  // Final sigma folds to the ordinary small sigma, so both small forms match the capital.
  if (u == 0x3C2) return static_cast<wchar_t>(0x3C3);
  // The first sixteen Cyrillic capitals lie 80 below their small letters, the basic alphabet 32:
  // 0x401 becomes 0x451, and 0x410 becomes 0x430.
  if (u >= 0x400 && u <= 0x40F) return static_cast<wchar_t>(u + 80);
  if (u >= 0x410 && u <= 0x42F) return static_cast<wchar_t>(u + 32);
  if ((u >= 0x460 && u <= 0x481) || (u >= 0x48A && u <= 0x4BF) || (u >= 0x4D0 && u <= 0x52F))
    return odd(u) ? c : static_cast<wchar_t>(u + 1);
  // This letter's small form stands apart at the end of the block, which shifts the pairs after it
  // so that their capitals are odd.
  if (u == 0x4C0) return static_cast<wchar_t>(0x4CF);
  if (u >= 0x4C1 && u <= 0x4CE) return odd(u) ? static_cast<wchar_t>(u + 1) : c;
  return c;
}

std::wstring registry_fold(const std::wstring& name) {
  std::wstring out(name);
  for (wchar_t& c : out) c = registry_fold_char(c);
  return out;
}

// "ab" becomes 61 00 62 00 00 00. The reserved size is exact unless some character needs a
// surrogate pair.
std::vector<std::uint8_t> registry_utf16_bytes(const std::wstring& text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size() * 2 + 2);
  put_utf16(out, text);
  put_unit(out, 0);
  return out;
}

std::wstring registry_utf16_text(const std::uint8_t* data, std::size_t size) {
  return utf16_to_wide(data, size, true);
}

std::wstring RegistryHive::normalize_path(const std::wstring& path) {
  if (path.size() > registry_max_key_chars) return L"";
  std::wstring p = path;
  while (!p.empty() && p.back() == L'\\') p.pop_back();
  std::size_t slash = p.find(L'\\');
  // With no separator, find gives npos and substr takes the whole path as the root.
  std::wstring root = registry_fold(p.substr(0, slash));
  std::wstring out;
  for (const auto& r : kRoots)
    if (root == registry_fold(r.name) || root == registry_fold(r.alias)) out = r.name;
  if (out.empty()) return L"";
  if (slash == std::wstring::npos) return out;
  std::size_t pos = slash + 1;
  std::size_t depth = 0;
  while (pos <= p.size()) {
    std::size_t next = p.find(L'\\', pos);
    if (next == std::wstring::npos) next = p.size();
    std::size_t length = next - pos;
    // A zero length means two separators in a row after the root; trailing ones were stripped
    // above, so "HKCU\Software\" is accepted and "HKCU\\Software" is not.
    if (length == 0 || length > kMaxKeyComponentChars || ++depth > kMaxKeyDepth) return L"";
    out += L'\\';
    // Components keep the caller's spelling; only the root is rewritten. Callers fold the result
    // before using it as a map key.
    out.append(p, pos, length);
    pos = next + 1;
  }
  return out;
}

// Expects a path from normalize_path. An existing key is returned as it is, keeping its first
// spelling and position, and its parents are then not looked at. The reference stays valid while
// other keys are added, as std::map does not move its entries.
RegistryHive::Key& RegistryHive::make_key(const std::wstring& normalized, bool with_parents) {
  std::wstring folded = registry_fold(normalized);
  auto it = keys_.find(folded);
  if (it != keys_.end()) return it->second;
  if (with_parents) {
    // Parents first, as a real hive has them and as regedit exports them.
    // The path is normalised, so its root has no separator in it.
    for (std::size_t slash = normalized.find(L'\\'); slash != std::wstring::npos;
         slash = normalized.find(L'\\', slash + 1)) {
      // The separator found in the unfolded path can be used on the folded one because both have
      // the same length.
      std::wstring parent = folded.substr(0, slash);
      if (keys_.find(parent) != keys_.end()) continue;
      Key& key = keys_[parent];
      key.path = normalized.substr(0, slash);
      key.order = next_order_++;
    }
  }
  Key& key = keys_[folded];
  key.path = normalized;
  key.order = next_order_++;
  return key;
}

void RegistryHive::delete_key(const std::wstring& normalized) {
  std::wstring folded = registry_fold(normalized);
  // The key is erased apart from its subkeys because they need not be neighbours in the map:
  // "software!" sorts between "software" and "software\x".
  keys_.erase(folded);
  // The closing separator keeps siblings out: deleting "software" must not take "software2" along.
  // Keys sharing the prefix are contiguous in the sorted map, so the loop can stop at the first
  // mismatch.
  std::wstring prefix = folded + L'\\';
  auto it = keys_.lower_bound(prefix);
  while (it != keys_.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys_.erase(it);
}

// The pointers lead into the map, so they are good only until the hive is parsed again or
// destroyed.
std::vector<const RegistryHive::Key*> RegistryHive::ordered_keys() const {
  std::vector<const Key*> out;
  out.reserve(keys_.size());
  for (const auto& entry : keys_) out.push_back(&entry.second);
  std::sort(out.begin(), out.end(), [](const Key* a, const Key* b) { return a->order < b->order; });
  return out;
}

std::vector<const RegistryHive::Value*> RegistryHive::Key::ordered_values() const {
  std::vector<const Value*> out;
  out.reserve(values.size());
  for (const auto& entry : values) out.push_back(&entry.second);
  std::sort(out.begin(), out.end(), [](const Value* a, const Value* b) { return a->order < b->order; });
  return out;
}

void RegistryHive::Key::put(const std::wstring& name, const RegistryValue& value, std::uint64_t& order) {
  Value& slot = values[registry_fold(name)];
  // Zero marks a slot that operator[] has just made. The counter starts at 1 and is raised before
  // use, so no stored value has order 0. Writing an existing name again replaces the data but
  // keeps its first spelling and place.
  if (slot.order == 0) {
    slot.order = ++order;
    slot.name = name;
  }
  slot.value = value;
}

// The result points into the hive: a later set() of the same value changes what it shows, and a
// new parse() ends its life. An invalid path gives null just like a missing key.
const RegistryValue* RegistryHive::find(const std::wstring& key, const std::wstring& name) const {
  std::wstring normalized = normalize_path(key);
  if (normalized.empty()) return nullptr;
  auto k = keys_.find(registry_fold(normalized));
  if (k == keys_.end()) return nullptr;
  auto v = k->second.values.find(registry_fold(name));
  return v == k->second.values.end() ? nullptr : &v->second.value;
}

bool RegistryHive::has_key(const std::wstring& key) const {
  std::wstring normalized = normalize_path(key);
  return !normalized.empty() && keys_.count(registry_fold(normalized)) != 0;
}

bool RegistryHive::create_key(const std::wstring& key) {
  std::wstring normalized = normalize_path(key);
  if (normalized.empty()) return false;
  make_key(normalized, true);
  return true;
}

bool RegistryHive::set(const std::wstring& key, const std::wstring& name, const RegistryValue& value) {
  std::wstring normalized = normalize_path(key);
  // Both checks come before make_key, so a refused call leaves no empty key behind.
  if (normalized.empty() || name.size() > registry_max_value_name_chars) return false;
  make_key(normalized, true).put(name, value, next_order_);
  return true;
}

bool RegistryHive::parse(const std::uint8_t* data, std::size_t size, std::string* error) {
  keys_.clear();
  next_order_ = 1;
  auto fail = [&](std::size_t line, const char* what) {
    keys_.clear();
    if (error != nullptr) {
      char text[96];
      std::snprintf(text, sizeof text, "line %zu: %s", line, what);
      *error = text;
    }
    return false;
  };
  if (data == nullptr && size != 0) return fail(0, "no data");
  if (size > registry_hive_max_bytes) return fail(0, "file too large");

  // Decode the whole text by its form.
  std::wstring text;
  bool ansi = false;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    if (size % 2 != 0) return fail(0, "odd length of a UTF-16 text");
    // Zero units do not end the text here, so whatever follows one is still parsed and checked.
    text = utf16_to_wide(data + 2, size - 2, false);
  } else {
    std::size_t skip = (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) ? 3 : 0;
    std::string bytes(reinterpret_cast<const char*>(data) + skip, size - skip);
    // The first line has to be examined as raw bytes, because it decides which code page the rest
    // is decoded with.
    std::size_t eol = bytes.find_first_of("\r\n");
    std::string first = bytes.substr(0, eol);
    while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
    ansi = first == "REGEDIT4";
    text = to_wide(bytes, ansi ? CodePage::cp1251 : CodePage::utf8);
  }

  std::vector<std::wstring> lines;
  {
    std::size_t pos = 0;
    // The "<=" yields a last, possibly empty, line after a final LF, and one empty line for an
    // empty text, which then fails the header check.
    while (pos <= text.size()) {
      std::size_t end = text.find(L'\n', pos);
      if (end == std::wstring::npos) end = text.size();
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    // Frees the joined text, since the lines hold their own copy and a hive may be large.
    std::wstring().swap(text);
  }
  if (lines.empty() || trim(lines[0]) != (ansi ? std::wstring(kHeader4) : std::wstring(kHeader5)))
    return fail(1, "not a registry export");

  // Points into keys_. Adding keys does not disturb it, but a deletion section may erase the very
  // key it points to, so that branch resets it.
  Key* current = nullptr;
  bool in_deleted_key = false;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::size_t line_number = n + 1;
    std::wstring line = trim(lines[n]);
    if (line.empty() || line[0] == L';') continue;

    if (line[0] == L'[') {
      if (line.back() != L']') return fail(line_number, "unclosed key name");
      std::wstring inner = line.substr(1, line.size() - 2);
      // Sections apply in file order: a deletion removes what earlier lines built, and a later
      // section may create the key afresh.
      bool remove = !inner.empty() && inner[0] == L'-';
      std::wstring normalized = normalize_path(remove ? inner.substr(1) : inner);
      if (normalized.empty()) return fail(line_number, "invalid key name");
      if (remove) {
        delete_key(normalized);
        current = nullptr;
        in_deleted_key = true;
      } else {
        // Parents are not added, so a section the file does not contain does not appear when it is
        // written back.
        current = &make_key(normalized, false);
        in_deleted_key = false;
      }
      continue;
    }

    if (line[0] != L'"' && line[0] != L'@') return fail(line_number, "neither key nor value");
    if (current == nullptr)
      return fail(line_number, in_deleted_key ? "value under a deleted key" : "value before any key");

    std::wstring name;
    std::size_t pos = 0;
    // The name stays empty, which is how the default value is stored.
    if (line[0] == L'@') {
      pos = 1;
    } else if (!read_quoted(line, pos, name)) {
      return fail(line_number, "bad value name");
    }
    if (name.size() > registry_max_value_name_chars) return fail(line_number, "value name too long");
    while (pos < line.size() && is_space(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != L'=') return fail(line_number, "missing '='");
    ++pos;
    while (pos < line.size() && is_space(line[pos])) ++pos;
    if (pos >= line.size()) return fail(line_number, "missing data");

    RegistryValue value;
    if (line[pos] == L'"') {
      std::wstring content;
      if (!read_quoted(line, pos, content) || !rest_is_empty(line, pos)) return fail(line_number, "bad string");
      value.type = registry_sz;
      value.data = registry_utf16_bytes(content);
    } else if (line[pos] == L'-') {
      if (!rest_is_empty(line, pos + 1)) return fail(line_number, "bad deletion");
      // Erasing a name that is not there does nothing. If the value is written again later, it
      // takes a new place in the order.
      current->values.erase(registry_fold(name));
      continue;
    } else if (starts_with_folded(line, pos, L"dword:")) {
      pos += 6;
      std::uint32_t number = 0;
      std::size_t digits = 0;
      // Shifting may push digits out of the number, but the count exceeds 8 in that case and the
      // line is rejected below. "dword:1f" gives 0x1F, stored as 1F 00 00 00.
      for (; pos < line.size() && hex_digit(line[pos]) >= 0; ++pos, ++digits)
        number = (number << 4) | static_cast<std::uint32_t>(hex_digit(line[pos]));
      if (digits == 0 || digits > 8 || !rest_is_empty(line, pos)) return fail(line_number, "bad dword");
      value.type = registry_dword;
      for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<std::uint8_t>(number >> (8 * i)));
    } else if (starts_with_folded(line, pos, L"hex")) {
      pos += 3;
      // Plain "hex:" means binary; a number in brackets, itself in hex, names another type, so
      // "hex(7):" gives type 7.
      std::uint32_t type = registry_binary;
      if (pos < line.size() && line[pos] == L'(') {
        ++pos;
        std::size_t digits = 0;
        type = 0;
        for (; pos < line.size() && hex_digit(line[pos]) >= 0; ++pos, ++digits)
          type = (type << 4) | static_cast<std::uint32_t>(hex_digit(line[pos]));
        if (digits == 0 || digits > 8 || pos >= line.size() || line[pos] != L')')
          return fail(line_number, "bad hex type");
        ++pos;
      }
      if (pos >= line.size() || line[pos] != L':') return fail(line_number, "bad hex value");
      ++pos;
      // Bytes "xx," over this line and any continued with a final '\'.
      std::wstring rest = line.substr(pos);
      for (;;) {
        std::wstring piece = trim(rest);
        // Trimming has already removed blanks and CR, so a continuation mark is the very last
        // character.
        bool more = !piece.empty() && piece.back() == L'\\';
        if (more) piece.pop_back();
        std::size_t p = 0;
        while (p < piece.size()) {
          while (p < piece.size() && is_space(piece[p])) ++p;
          if (p >= piece.size()) break;
          int hi = hex_digit(piece[p]);
          if (hi < 0) return fail(line_number, "bad hex byte");
          int byte = hi;
          ++p;
          // A byte may have one digit: "5,1f" gives 05 1F. A third digit in a row is taken for a
          // bad separator.
          if (p < piece.size() && hex_digit(piece[p]) >= 0) byte = (byte << 4) | hex_digit(piece[p++]);
          value.data.push_back(static_cast<std::uint8_t>(byte));
          while (p < piece.size() && is_space(piece[p])) ++p;
          if (p < piece.size()) {
            if (piece[p] != L',') return fail(line_number, "bad hex separator");
            // A comma with nothing after it is accepted, as needed for a line such as "68,00,\"
            // whose next byte stands on the following line.
            ++p;
          }
        }
        if (!more) break;
        // Continuation: the next non-comment line.
        do {
          // Advances the outer loop's index, so continuation lines are not parsed again as
          // entries. Errors inside the data still report the line on which the value began.
          if (++n >= lines.size()) return fail(line_number, "continuation at the end");
          rest = trim(lines[n]);
        } while (!rest.empty() && rest[0] == L';');
        if (rest.empty()) return fail(n + 1, "empty continuation");
      }
      value.type = type;
      // REGEDIT4 keeps the string types in the ANSI code page.
      if (ansi && (type == 1 || type == 2 || type == 7)) {
        std::wstring wide = to_wide(std::string(value.data.begin(), value.data.end()), CodePage::cp1251);
        value.data.clear();
        put_utf16(value.data, wide);
      }
    } else {
      return fail(line_number, "unknown data form");
    }
    // When a name occurs twice under a key, the later data wins.
    current->put(name, value, next_order_);
  }
  return true;
}

std::vector<std::uint8_t> RegistryHive::serialize() const {
  std::wstring text = kHeader5;
  text += L"\r\n\r\n";
  for (const Key* key : ordered_keys()) {
    text += L'[';
    text += key->path;
    text += L"]\r\n";
    for (const Value* v : key->ordered_values()) {
      // The default value must be written as a bare @.
      std::wstring line = v->name.empty() ? L"@=" : L"\"" + escape(v->name) + L"\"=";
      const RegistryValue& value = v->value;
      if (value.type == registry_sz && plain_string_form(value)) {
        line += L'"' + escape(registry_utf16_text(value.data.data(), value.data.size())) + L'"';
      } else if (value.type == registry_dword && value.data.size() == 4) {
        wchar_t number[16];
        std::swprintf(number, 16, L"dword:%08x",
                      static_cast<unsigned>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                            (static_cast<std::uint32_t>(value.data[3]) << 24)));
        line += number;
      } else {
        wchar_t prefix[24];
        if (value.type == registry_binary)
          std::swprintf(prefix, 24, L"hex:");
        else
          std::swprintf(prefix, 24, L"hex(%x):", static_cast<unsigned>(value.type));
        line += prefix;
        static const wchar_t digits[] = L"0123456789abcdef";
        // Counts the name and prefix too. For "a"=hex: the count starts at 8 and passes 76 after
        // 23 bytes with their commas; each continued line, starting at 2, takes 25.
        std::size_t column = line.size();
        for (std::size_t i = 0; i < value.data.size(); ++i) {
          line += digits[value.data[i] >> 4];
          line += digits[value.data[i] & 15];
          column += 2;
          // No comma or break follows the last byte, because a continuation mark there would make
          // the parser swallow the next line.
          if (i + 1 < value.data.size()) {
            line += L',';
            ++column;
            if (column >= 76) {  // regedit's line width
              line += L"\\\r\n  ";
              column = 2;
            }
          }
        }
      }
      text += line;
      text += L"\r\n";
    }
    text += L"\r\n";
  }
  // The byte-order mark is what makes parse() choose its UTF-16 branch when the text is read
  // again.
  std::vector<std::uint8_t> out{0xFF, 0xFE};
  out.reserve(text.size() * 2 + 2);
  put_utf16(out, text);
  return out;
}

}  // namespace platform
