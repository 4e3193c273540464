/*
 * Builds test bases through the core itself and lays out certificate extra parts byte by byte,
 * with plain helpers to read and write whole files.
 */
#include "apps/settings/tests/base_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "apps/keygen/tests/seeded_generator.h"
#include "apps/settings/key_base_file.h"
#include "platform/codepage.h"

namespace settings_test {

Bytes extra_part(const Owner& o) {
  Bytes extra;
  const auto text = [&extra](const std::string& oem_text, std::size_t width) {
    // The resize pads short values with spaces and cuts long ones, so each field keeps its offset.
    // The widths count cp866 bytes, one per character.
    std::string field = oem_text;
    field.resize(width, ' ');
    extra.insert(extra.end(), field.begin(), field.end());
  };
  const auto oem = [](const std::wstring& value) { return platform::from_wide(value, platform::CodePage::cp866); };
  text(oem(o.name), 50);
  text(oem(o.position), 100);
  text(oem(o.code), 4);
  text(oem(o.subdivision), 100);
  text("ZARNS", 5);
  // The fields before this byte take 50 + 100 + 4 + 100 + 5 = 259 bytes, which from offset 288
  // puts it at 547.
  extra.push_back(o.form);
  text(o.start, 10);
  text(o.end, 10);
  text(oem(o.centre), 140);
  text(oem(o.relations), 50);
  extra.resize(settings::certificate_extra_size, 0);
  return extra;
}

// The ASSERT macros return from the function on failure, which is why it must be void. When extras
// is not empty it needs an entry for each identifier.
void make_base(const std::filesystem::path& path, const std::vector<std::string>& ids, const std::vector<Bytes>& extras) {
  const int extra_size = extras.empty() ? 0 : static_cast<int>(settings::certificate_extra_size);
  int flags = 0;
  cr_handle context = 0, base = 0;
  ASSERT_EQ(cr_init(0, "", "", "", nullptr, nullptr, &flags, &context), 0);
  // Key generation below draws on this context's generator, so seeding comes first.
  ASSERT_EQ(keygen_test::seed_generator(context), 0);
  ASSERT_EQ(cr_pkbase_open(nullptr, extra_size, 1, &base), 0);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    cr_handle key = 0, pubkey = 0;
    const std::string id = platform::from_wide(platform::to_wide(ids[i], platform::CodePage::utf8),
                                               platform::CodePage::cp866);
    ASSERT_EQ(cr_gen_onetime_keypair(context, &key, &pubkey, id.c_str()), 0);
    EXPECT_EQ(cr_pkbase_add(base, pubkey, extras.empty() ? nullptr : extras[i].data(), extra_size), 0);
    cr_pkey_close(pubkey);
    cr_pkey_close(key);
  }
  std::filesystem::remove(path);
  EXPECT_EQ(cr_pkbase_save(base, platform::from_wide(path.wstring(), platform::CodePage::utf8).c_str()), 0);
  cr_pkbase_close(base);
  cr_uninit(context);
}

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, const Bytes& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete on return.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace settings_test
