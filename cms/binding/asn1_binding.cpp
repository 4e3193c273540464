#include "cms/binding/asn1_binding.h"

namespace cms {
namespace {

const char* const names[] = {
#define ZARN_ASN1_FUNCTION(name) #name,
#include "asn1/bound_functions.inc"
#undef ZARN_ASN1_FUNCTION
};

static_assert(sizeof names / sizeof names[0] == 175, "the ASN.1 binding holds 172 names and three beside them");

void* functions[kAsn1NameCount] = {};

}  // namespace

const char* asn1_name_text(int index) { return index >= 0 && index < kAsn1NameCount ? names[index] : nullptr; }

Asn1BindResult bind_asn1(platform::LibraryHandle module) {
  if (module == nullptr) return Asn1BindResult::no_module;
  bool complete = true;
  for (int i = 0; i < kAsn1NameCount; ++i) {
    functions[i] = platform::library_symbol(module, names[i]);
    if (functions[i] == nullptr) complete = false;
  }
  return complete ? Asn1BindResult::bound : Asn1BindResult::missing_function;
}

void* asn1_function(Asn1Name name) { return functions[static_cast<int>(name)]; }

}  // namespace cms
