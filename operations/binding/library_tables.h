// The ASN.1 and CMS libraries as the programs reach them: a table of each
// library's functions, typed from the library's header, filled from the
// linked library (linked_libraries.h) or by name from a library loaded
// beside the program. The ASN.1 table has a slot for every name of the
// list the CMS library binds too (asn1/bound_functions.inc); a program
// requires the rows it calls.
#pragma once

#include <vector>

#include "asn1/asn1_api.h"
#include "asn1/conversions/conversions_api.h"
#include "cms/cms_api.h"
#include "core/binding/library_table.h"

namespace operations {

struct Asn1Table {
#define ZARN_ASN1_FUNCTION(name) decltype(&::name) name = nullptr;
#include "asn1/bound_functions.inc"
#undef ZARN_ASN1_FUNCTION
};

struct CmsTable {
#define ZARN_CMS_FUNCTION(name) decltype(&::name) name = nullptr;
#include "operations/binding/cms_names.inc"
#undef ZARN_CMS_FUNCTION
};

binding::SlotList asn1_slots(Asn1Table& table);
binding::SlotList cms_slots(CmsTable& table);

binding::BindOutcome bind_asn1(platform::LibraryHandle module, const std::vector<binding::RequiredRow>& required,
                               Asn1Table& table);
binding::BindOutcome bind_cms(platform::LibraryHandle module, const std::vector<binding::RequiredRow>& required,
                              CmsTable& table);

}  // namespace operations
