/*
 * Pairs each table field with its export name so that bind_table can fill the table from a loaded
 * module.
 */
#include "operations/binding/library_tables.h"

namespace operations {

// The struct expands the same list, so names and fields stay in step. The slots point into t,
// which must outlive them.
binding::SlotList asn1_slots(Asn1Table& t) {
  return {
#define ZARN_ASN1_FUNCTION(name) {#name, &t.name},
#include "asn1/bound_functions.inc"
#undef ZARN_ASN1_FUNCTION
  };
}

binding::SlotList cms_slots(CmsTable& t) {
  return {
#define ZARN_CMS_FUNCTION(name) {#name, &t.name},
#include "operations/binding/cms_names.inc"
#undef ZARN_CMS_FUNCTION
  };
}

binding::BindOutcome bind_asn1(platform::LibraryHandle module, const std::vector<binding::RequiredRow>& required,
                               Asn1Table& table) {
  return binding::bind_table(module, required, table, &asn1_slots);
}

binding::BindOutcome bind_cms(platform::LibraryHandle module, const std::vector<binding::RequiredRow>& required,
                              CmsTable& table) {
  return binding::bind_table(module, required, table, &cms_slots);
}

}  // namespace operations
