// The ASN.1 and CMS tables filled from the libraries the program links.
#pragma once

#include "operations/binding/library_tables.h"

namespace operations {

const Asn1Table& linked_asn1();
const CmsTable& linked_cms();

}  // namespace operations
