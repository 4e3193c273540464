/*
 * Loads the crypto core, binds its functions by name and tells the user which kind of wrong
 * library was found when a required one is missing. The required rows are derived from the full
 * list of names by taking out the optional ones and sorting the rest into two groups, each with
 * its own message. BindCoreForKeyGeneration uses them for the binding and ends with ProbeCore,
 * which opens and closes one context.
 */
#include "apps/keygen/core_binding.h"

#include <cstdio>
#include <cstring>

#include "common/dialog_paths.h"
#include "operations/files/core_text.h"
#include "operations/files/path_parts.h"
#include "platform/codepage.h"

namespace keygen {
namespace {

// Groups are compared by address further down, so rows must point to these very arrays; another
// "A" literal would not be sure to match.
const char group_a[] = "A";
const char group_b[] = "B";

bool in_group_a(const char* name) {
  for (const char* a : {"cr_gen_keypair", "cr_gen_keypair_mk", "cr_read_skey", "cr_read_skey_mk"})
    if (std::strcmp(a, name) == 0) return true;
  return false;
}

// Names listed here may be absent without failing the binding. Of the 37 names, 4 are in group A
// and 11 are optional, which leaves 22 for group B.
bool optional(const char* name) {
  for (const char* o : {"cr_init_zarn4", "cr_load_elgkey_mk", "cr_install_masterkey", "cr_gen_elgkey_mk", "cr_gen_gk",
                        "cr_gen_elgkey_ext", "cr_gen_elgkey_mk_ext", "cr_change_elgkey", "cr_read_tmkey",
                        "cr_write_tmkey", "cr_load_elgkey_mk_ext"})
    if (std::strcmp(o, name) == 0) return true;
  return false;
}

void show(platform::WindowHandle owner, const char* format, const std::string& path) {
  char text[1024];
  // `format` must hold exactly one %s, for the path. A longer text is cut to fit the buffer.
  std::snprintf(text, sizeof text, format, path.c_str());
  platform::message_box({owner, text, "Ошибка", platform::MessageIcon::error, platform::MessageButtons::ok});
}

}  // namespace

void ProbeCore(const binding::CoreTable& core, const std::string& library_path) {
  // The probe needs some form of init and also cr_uninit, as a context opened without the latter
  // could not be closed again.
  if ((core.cr_init_zarn4 == nullptr && core.cr_init_zarn4_7 == nullptr) || core.cr_uninit == nullptr) return;
  // The separator stays at the end of the folder: "C:\core\zarn_adm.dll" gives "C:\core\". A path
  // without one gives an empty folder.
  const std::size_t cut = operations::last_separator(library_path);
  const std::string folder = operations::core_path(cut == std::string::npos ? std::string()
                                                                             : library_path.substr(0, cut + 1));
  int flags = 0;
  cr_handle context = 0;
  core.init_zarn4(folder.c_str(), 0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context, nullptr, 0, nullptr);
  core.cr_uninit(context);
}

const std::vector<const char*>& keygen_core_names() {
  static const std::vector<const char*> names = {
      "cr_init",           "cr_init_zarn4",         "cr_load_elgkey_mk",    "cr_write_prnd",     "cr_init_prnd",
      "cr_uninit",         "cr_get_tm_number",      "cr_load_elgkey",       "cr_gen_keypair",    "cr_gen_keypair_mk",
      "cr_read_skey",      "cr_read_skey_mk",       "cr_elgkey_close",      "cr_pkbase_open",    "cr_pkbase_close",
      "cr_pkbase_save",    "cr_pkbase_add",         "cr_gen_elgkey",        "cr_pkey_close",     "cr_pkey_getinfo",
      "cr_hash_open",      "cr_hash_calc",          "cr_hash_return",       "cr_hash_close",     "cr_write_tm",
      "cr_install_masterkey", "cr_gen_elgkey_mk",   "cr_gen_gk",            "cr_gen_elgkey_ext", "cr_gen_elgkey_mk_ext",
      "cr_change_elgkey",  "cr_read_tmkey",         "cr_write_tmkey",       "cr_sign_buf",       "cr_buf_put_sign_struct",
      "cr_load_elgkey_mk_ext", "cr_load_elgkey_ext",
  };
  return names;
}

const std::vector<binding::RequiredRow>& keygen_required_rows() {
  static const std::vector<binding::RequiredRow> rows = [] {
    std::vector<binding::RequiredRow> a, b;
    for (const char* name : keygen_core_names()) {
      if (in_group_a(name))
        a.push_back({name, group_a, message_group_a});
      else if (!optional(name))
        b.push_back({name, group_b, message_group_b});
    }
    // Group A goes first, so a library lacking names of both groups is looked up in the order the
    // messages expect.
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }();
  return rows;
}

int BindCoreForKeyGeneration(platform::WindowHandle owner, const std::string& library_path,
                             binding::CoreTable& core) {
  const platform::LibraryHandle module =
      common::LoadCryptoCore(platform::to_wide(library_path, platform::CodePage::utf8));
  if (module == nullptr) {
    show(owner, message_no_library, library_path);
    return 1;
  }
  const binding::BindOutcome outcome = binding::bind_core(module, keygen_required_rows(), core);
  if (!outcome.ok()) {
    // A build without cr_init (group B) that also lacks a group-A name
    // gets the group-A message, as every other build does.
    const char* message = message_group_b;
    if (outcome.missing != nullptr && outcome.missing->group == group_a) message = message_group_a;
    if (outcome.missing != nullptr && outcome.missing->group != group_a && outcome.missing->group != group_b) {
      // The names are looked up again into a table of their own, so the check neither depends on
      // what the failed binding left in `core` nor changes it.
      binding::CoreTable scratch;
      binding::look_up_slots(module, binding::core_slots(scratch));
      for (const binding::RequiredRow& row : keygen_required_rows())
        if (row.group == group_a && binding::first_missing(binding::core_slots(scratch), {row}) != nullptr)
          message = message_group_a;
    }
    show(owner, message, library_path);
    return 1;
  }
  // Comes after the success check, because the probe calls through the pointers just bound.
  ProbeCore(core, library_path);
  return 0;
}

}  // namespace keygen
