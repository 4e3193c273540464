// Owners of the ASN.1 library's enveloped-message structures, each freed
// through the function the library bound.
#pragma once

#include <memory>

#include "cms/binding/asn1_binding.h"

namespace cms {

// unique_ptr skips the deleter for a null pointer, so an owner left empty by a failed create or
// decode never calls the library.
struct ContentInfoFree {
  void operator()(CmsContentInfo* value) const { CMS_ASN1(FreeCmsContentInfo)(value); }
};
struct EnvelopedDataFree {
  void operator()(CmsEnvelopedData* value) const { CMS_ASN1(FreeCmsEnvelopedData)(value); }
};
// Ownership can end early here: after a recipient has been added to an envelope, the writer
// releases this owner, since freeing both would free the recipient twice.
struct KeyTransFree {
  void operator()(KeyTrans* value) const { CMS_ASN1(FreeKeyTrans)(value); }
};
struct KeyTransportFree {
  void operator()(GostR3410KeyTransport* value) const { CMS_ASN1(FreeGostR3410KeyTransport)(value); }
};

using ContentInfoOwner = std::unique_ptr<CmsContentInfo, ContentInfoFree>;
using EnvelopedDataOwner = std::unique_ptr<CmsEnvelopedData, EnvelopedDataFree>;
using KeyTransOwner = std::unique_ptr<KeyTrans, KeyTransFree>;
using KeyTransportOwner = std::unique_ptr<GostR3410KeyTransport, KeyTransportFree>;

}  // namespace cms
