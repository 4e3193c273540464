// Distinguished names and GeneralNames: their descriptors, shared by every
// structure that holds one.
//
// An X509Name handle is the RDNSequence list: SEQUENCE OF RDN, each RDN a
// SET OF AttributeTypeAndValue records { type OBJECT IDENTIFIER, value ANY }.
// A structure that holds a Name holds the CHOICE whose one alternative (0) is
// that list. A GeneralNames handle is a SEQUENCE OF GeneralName CHOICE
// values, indexed as the alternatives of RFC 5280.
#pragma once

#include <cstdint>

#include "asn1/asn1_api.h"

namespace asn1 {

extern const Asn1TypeDescriptor kAttributeTypeAndValueDescriptor;
extern const Asn1TypeDescriptor kRdnDescriptor;
extern const Asn1TypeDescriptor kRdnSequenceDescriptor;
extern const Asn1TypeDescriptor kNameDescriptor;  // CHOICE { rdnSequence }
extern const Asn1TypeDescriptor kGeneralNameDescriptor;
extern const Asn1TypeDescriptor kGeneralNamesDescriptor;

// GeneralName alternatives.
enum GeneralNameKind : uint32_t {
  kOtherName = 0,
  kRfc822Name = 1,
  kDnsName = 2,
  kX400Address = 3,
  kDirectoryName = 4,
  kEdiPartyName = 5,
  kUniformResourceIdentifier = 6,
  kIpAddress = 7,
  kRegisteredId = 8,
};

// The RDNSequence list that a Name CHOICE value holds; null when there is
// none.
Asn1List* rdn_sequence_of(const Asn1ChoiceValue* name);

}  // namespace asn1
