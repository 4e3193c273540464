/*
 * Fills the tables with addresses resolved at link time, so a missing function fails the build
 * instead of the run.
 */
#include "operations/binding/linked_libraries.h"

namespace operations {

const Asn1Table& linked_asn1() {
  // Built once, on the first call, which the language makes thread-safe.
  static const Asn1Table table = [] {
    Asn1Table t;
#define ZARN_ASN1_FUNCTION(name) t.name = &::name;
#include "asn1/bound_functions.inc"
#undef ZARN_ASN1_FUNCTION
    return t;
  }();
  return table;
}

const CmsTable& linked_cms() {
  static const CmsTable table = [] {
    CmsTable t;
#define ZARN_CMS_FUNCTION(name) t.name = &::name;
#include "operations/binding/cms_names.inc"
#undef ZARN_CMS_FUNCTION
    return t;
  }();
  return table;
}

}  // namespace operations
