// Each extension value reader on any bytes: what decodes is read through
// every getter, encoded from what was read, and decodes to the same fields;
// encoding that again gives the same bytes.
#include "fuzz/asn1_extension_values.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "asn1/asn1_api.h"

namespace {

// Aborts the process on a false condition, so a broken round trip ends the run as a crash, while
// input that merely does not decode returns quietly from its reader.
void require(bool condition) {
  if (!condition) std::abort();
}

using Bytes = std::vector<uint8_t>;

// Calls the writer twice: a null buffer asks for the size, then a buffer of exactly that size is
// filled. The second call must succeed and report the same size. A refusal at the size query gives
// an empty result, so callers that allow a refusal test for empty.
template <typename Encode>
Bytes written(Encode encode) {
  uint32_t size = 0;
  if (encode(nullptr, &size) != 0) return {};
  Bytes out(size);
  require(encode(out.data(), &size) == 0 && size == out.size());
  return out;
}

uint32_t size_of(const Bytes& v) { return static_cast<uint32_t>(v.size()); }

// A size-query output of a reader.
template <typename Read>
Bytes read_out(Read read) {
  // A failed read and a successful read of nothing both come back empty. A caller that must tell
  // them apart calls the reader itself first, as contents_value does.
  uint32_t size = 0;
  if (read(nullptr, &size) != 0) return {};
  // The spare byte keeps data() non-null when the size is 0, since a null pointer would ask for
  // the size again. The reader is still told the queried size, and the vector is cut to what it
  // reports: size 0 gives a 1-byte buffer and then an empty result.
  Bytes out(size + 1);
  require(read(out.data(), &size) == 0);
  out.resize(size);
  return out;
}

using ContentsDecode = int (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*);
using ContentsEncode = int (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*);

// One element's contents: read, written, read again.
void contents_value(ContentsDecode decode, ContentsEncode encode, const uint8_t* data, uint32_t length) {
  uint32_t size = 0;
  // Asked separately because read_out alone cannot tell a refused element from one with empty
  // contents, and empty contents still go through the round trip.
  if (decode(data, length, nullptr, &size) != 0) return;
  const Bytes contents = read_out([&](uint8_t* o, uint32_t* s) { return decode(data, length, o, s); });
  const Bytes der = written([&](uint8_t* o, uint32_t* s) {
    return encode(contents.empty() ? nullptr : contents.data(), size_of(contents), o, s);
  });
  if (der.empty()) return;  // contents the writer does not take (an INTEGER's)
  // A failed second read also shows up as a mismatch, because read_out then returns empty bytes,
  // unless the contents were empty to begin with.
  const Bytes again = read_out([&](uint8_t* o, uint32_t* s) { return decode(der.data(), size_of(der), o, s); });
  require(again == contents);
}

// The mask is read by the key usage reader but written and read back by the Netscape certificate
// type pair, so both must agree on how bits map to the mask. There is no way out for a refused
// write: der would be empty and would still have to decode to the same mask.
void bit_mask(const uint8_t* data, uint32_t length) {
  int mask = 0;
  if (DecodeExtensionKeyUsage(data, length, &mask) != 0) return;
  const Bytes der =
      written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionNetscapeCertificateType(mask, o, s); });
  int again = 0;
  require(DecodeExtensionNetscapeCertificateType(der.data(), size_of(der), &again) == 0 && again == mask);
}

void authority_key_identifier(const uint8_t* data, uint32_t length) {
  uint32_t sizes[3] = {0, 0, 0};
  // With null buffers this only collects the three sizes. The second call below fills the buffers
  // and must accept the same input.
  if (DecodeExtensionAuthorityKeyIdentifier(data, length, nullptr, &sizes[0], nullptr, &sizes[1], nullptr,
                                            &sizes[2]) != 0)
    return;
  Bytes fields[3];
  // One byte more than needed, so that a field of size 0 still has a non-null pointer and is not
  // taken as a size query. The capacities passed on remain the queried sizes.
  for (int i = 0; i < 3; ++i) fields[i].resize(sizes[i] + 1);
  require(DecodeExtensionAuthorityKeyIdentifier(data, length, fields[0].data(), &sizes[0], fields[1].data(),
                                                &sizes[1], fields[2].data(), &sizes[2]) == 0);
  // The writer gets null for a field of size 0, not the pointer to the spare byte.
  auto given = [&](int i) { return sizes[i] == 0 ? nullptr : fields[i].data(); };
  const Bytes der = written([&](uint8_t* o, uint32_t* s) {
    return EncodeExtensionAuthorityKeyIdentifier(given(0), sizes[0], given(1), sizes[1], given(2), sizes[2], o, s);
  });
  if (der.empty()) return;  // an issuer of indefinite length is not written
  // Capacities start one above the expected sizes, so a 20-byte field is offered 21 bytes and the
  // reader has to set the size back to 20 for the comparison to hold.
  uint32_t again[3] = {sizes[0] + 1, sizes[1] + 1, sizes[2] + 1};
  Bytes read[3];
  for (int i = 0; i < 3; ++i) read[i].resize(again[i]);
  require(DecodeExtensionAuthorityKeyIdentifier(der.data(), size_of(der), read[0].data(), &again[0], read[1].data(),
                                                &again[1], read[2].data(), &again[2]) == 0);
  for (int i = 0; i < 3; ++i)
    require(again[i] == sizes[i] && std::memcmp(read[i].data(), fields[i].data(), sizes[i]) == 0);
}

// Reads the CA flag and path length, writes them and reads them again. The path length must
// survive unchanged, whereas the flag is compared only after normalising, as any nonzero byte
// counts as true.
void basic_constraints(const uint8_t* data, uint32_t length) {
  uint8_t ca = 0;
  int path = 0;
  if (DecodeExtensionBasicConstraints(data, length, &ca, &path) != 0) return;
  const Bytes der = written([&](uint8_t* o, uint32_t* s) {
    return EncodeExtensionBasicConstraints(static_cast<int8_t>(ca), path, o, s);
  });
  uint8_t ca_again = 0;
  int path_again = 0;
  require(DecodeExtensionBasicConstraints(der.data(), size_of(der), &ca_again, &path_again) == 0);
  // DER writes TRUE as 0xFF, so a flag first read as 0x01 must come back as 0xFF, and 0x00 stays
  // 0x00.
  require(ca_again == (ca != 0 ? 0xFF : 0x00) && path_again == path);
}

using ListDecode = int (*)(const uint8_t*, uint32_t, Asn1List**);
using ListEncode = int (*)(const Asn1List*, uint8_t*, uint32_t*);
using ListFree = int (*)(Asn1List*);

// The list's DER reads back to a list with the same DER.
Bytes stable_list(ListDecode decode, ListEncode encode, ListFree release, const Asn1List* list) {
  const Bytes first = written([&](uint8_t* o, uint32_t* s) { return encode(list, o, s); });
  // A list that was decoded must also be writable; unlike in contents_value, a refusal here is a
  // failure.
  require(!first.empty());
  Asn1List* again = nullptr;
  require(decode(first.data(), size_of(first), &again) == 0);
  // The comparison is with the first encoding, not with the fuzzer's input, which may decode
  // without being in the form the writer produces.
  require(written([&](uint8_t* o, uint32_t* s) { return encode(again, o, s); }) == first);
  // Only the second list is released here; the caller still owns the one it passed in and goes on
  // using it.
  release(again);
  return first;
}

void distribution_points(const uint8_t* data, uint32_t length) {
  Asn1List* list = nullptr;
  if (DecodeExtensionCrlDistributionPoints(data, length, &list) != 0) return;
  // Must run before the points are removed below, since it encodes the list as decoded.
  stable_list(DecodeExtensionCrlDistributionPoints, EncodeExtensionCrlDistributionPoints,
              FreeExtensionCrlDistributionPoints, list);
  uint32_t count = 0;
  require(GetExtensionCrlDistributionPointsCount(list, &count) == 0);
  for (uint32_t i = 0; i < count; ++i) {
    X509GeneralNames *full = nullptr, *issuer = nullptr;
    void* relative = nullptr;
    int reasons = 0;
    // A point the getter refuses is skipped, but it stays in the list and is still counted for the
    // removals below.
    if (GetExtensionCrlDistributionPoint(list, i, &full, &relative, &reasons, &issuer) != 0) continue;
    // The full name and the relative name are alternatives, so at most one may be set.
    require(full == nullptr || relative == nullptr);
    uint32_t names = 0;
    if (full != nullptr) require(GetX509GeneralNameCount(full, &names) == 0);
  }
  while (count-- > 0) require(RemoveExtensionCrlDistributionPoint(list, 0) == 0);
  // By now as many points as were counted have been removed from the front, so this frees a list
  // that was taken apart entry by entry.
  FreeExtensionCrlDistributionPoints(list);
}

// Besides the stable encoding, copies each usage through the getter into a new list, which must
// encode to the same bytes as the decoded one.
void extended_key_usages(const uint8_t* data, uint32_t length) {
  Asn1List* list = nullptr;
  if (DecodeExtensionExtendedKeyUsage(data, length, &list) != 0) return;
  const Bytes der = stable_list(DecodeExtensionExtendedKeyUsage, EncodeExtensionExtendedKeyUsage,
                                FreeExtensionExtendedKeyUsage, list);
  Asn1List* rebuilt = nullptr;
  require(CreateExtensionExtendedKeyUsage(&rebuilt) == 0);
  uint32_t count = 0;
  require(GetExtensionExtendedKeyUsageCount(list, &count) == 0);
  // Cleared when an entry cannot be copied. The remaining entries are still read, but the two
  // encodings are then not compared, because the rebuilt list lacks something.
  bool whole = true;
  for (uint32_t i = 0; i < count; ++i) {
    const Bytes oid = read_out([&](uint8_t* o, uint32_t* s) { return GetExtensionExtendedKeyUsage(list, i, o, s); });
    if (oid.empty()) {
      whole = false;  // too long for its length byte
      continue;
    }
    // No size is passed: the OID from the getter starts with its own length byte, which is what
    // the adder has to go by.
    require(AddExtensionExtendedKeyUsage(rebuilt, oid.data()) == 0);
  }
  if (whole)
    require(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionExtendedKeyUsage(rebuilt, o, s); }) == der);
  FreeExtensionExtendedKeyUsage(rebuilt);
  FreeExtensionExtendedKeyUsage(list);
}

// Rebuilds the decoded list policy by policy, with the qualifiers of each, and compares the
// encodings if nothing was left out. Both lists are owned here and freed at the end.
void certificate_policies(const uint8_t* data, uint32_t length) {
  Asn1List* list = nullptr;
  if (DecodeExtensionCertificatePolicies(data, length, &list) != 0) return;
  const Bytes der = stable_list(DecodeExtensionCertificatePolicies, EncodeExtensionCertificatePolicies,
                                FreeExtensionCertificatePolicies, list);
  Asn1List* rebuilt = nullptr;
  require(CreateExtensionCertificatePolicies(&rebuilt) == 0);
  uint32_t count = 0;
  require(GetExtensionPolicyInformationCount(list, &count) == 0);
  bool whole = true;
  for (uint32_t i = 0; i < count; ++i) {
    const Bytes policy =
        read_out([&](uint8_t* o, uint32_t* s) { return GetExtensionPolicyInformation(list, i, o, s); });
    // The position in the rebuilt list, given by the adder. It can differ from i once a policy has
    // been skipped, so qualifiers are added under index but read under i.
    int index = -1;
    if (policy.empty() || AddExtensionPolicyInformation(rebuilt, policy.data(), &index) != 0) {
      whole = false;
      continue;
    }
    uint32_t qualifiers = 0;
    require(GetExtensionPolicyQualifiersCount(list, i, &qualifiers) == 0);
    for (uint32_t q = 0; q < qualifiers; ++q) {
      uint32_t oid_size = 0, value_size = 0;
      if (GetExtensionPolicyQualifier(list, i, q, nullptr, &oid_size, nullptr, &value_size) != 0) {
        whole = false;
        continue;
      }
      // Only the value gets a spare byte, which gives an empty value a non-null buffer for the
      // read; the adder below is then handed null for it.
      Bytes oid(oid_size), value(value_size + 1);
      require(GetExtensionPolicyQualifier(list, i, q, oid.data(), &oid_size, value.data(), &value_size) == 0);
      // A qualifier of indefinite length is not taken.
      if (AddExtensionPolicyQualifier(rebuilt, static_cast<uint32_t>(index), oid.data(),
                                      value_size == 0 ? nullptr : value.data(), value_size) != 0)
        whole = false;
    }
  }
  if (whole)
    require(written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionCertificatePolicies(rebuilt, o, s); }) == der);
  // Strips the last policy of its qualifiers, taking the first one until removal fails. The count
  // test keeps count - 1 from wrapping on an empty list. It changes the list, so it comes after
  // the comparison with der.
  while (count > 0 && RemoveExtensionPolicyQualifier(list, count - 1, 0) == 0) {
  }
  FreeExtensionCertificatePolicies(rebuilt);
  FreeExtensionCertificatePolicies(list);
}

// Every code the reader accepts must also be accepted by the writer and read back as the same
// number; an empty der gets no exemption.
void reason_code(const uint8_t* data, uint32_t length) {
  int code = 0;
  if (DecodeExtensionReasonCode(data, length, &code) != 0) return;
  const Bytes der = written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionReasonCode(code, o, s); });
  int again = 0;
  require(DecodeExtensionReasonCode(der.data(), size_of(der), &again) == 0 && again == code);
}

void invalidity_date(const uint8_t* data, uint32_t length) {
  LibraryTime* time = nullptr;
  require(CreateLibraryTime(&time) == 0);
  // Nested instead of returning early, so that the time object created above is freed on both
  // outcomes.
  if (DecodeExtensionInvalidityDate(data, length, time) == 0) {
    const Bytes der = written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionInvalidityDate(time, o, s); });
    if (!der.empty()) {  // digits that are no digits make fields the writer refuses
      LibraryTime* again = nullptr;
      require(CreateLibraryTime(&again) == 0);
      require(DecodeExtensionInvalidityDate(der.data(), size_of(der), again) == 0);
      require(CompareTime(time, again) == 0);
      FreeLibraryTime(again);
    }
  }
  FreeLibraryTime(time);
}

void key_storage(const uint8_t* data, uint32_t length) {
  int type = 0;
  uint32_t size = 0;
  if (DecodeExtensionKeyStorage(data, length, &type, nullptr, &size) != 0) return;
  // The extra byte gives an empty text a non-null pointer for the read and for the writer, while
  // size stays the exact length.
  Bytes text(size + 1);
  require(DecodeExtensionKeyStorage(data, length, &type, text.data(), &size) == 0);
  const Bytes der =
      written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionKeyStorage(type, text.data(), size, o, s); });
  int type_again = 0;
  uint32_t size_again = size + 1;
  Bytes again(size + 1);
  require(DecodeExtensionKeyStorage(der.data(), size_of(der), &type_again, again.data(), &size_again) == 0);
  // The size is checked before memcmp, so the comparison covers only bytes that were really read.
  require(type_again == type && size_again == size && std::memcmp(again.data(), text.data(), size) == 0);
}

// The four texts, or false when they do not read.
bool sign_tool_texts(const uint8_t* data, uint32_t length, Bytes texts[4]) {
  uint32_t sizes[4] = {0, 0, 0, 0};
  if (DecodeExtensionIssuerSignTool(data, length, nullptr, &sizes[0], nullptr, &sizes[1], nullptr, &sizes[2],
                                    nullptr, &sizes[3]) != 0)
    return false;
  for (int i = 0; i < 4; ++i) texts[i].resize(sizes[i] + 1);
  require(DecodeExtensionIssuerSignTool(data, length, texts[0].data(), &sizes[0], texts[1].data(), &sizes[1],
                                        texts[2].data(), &sizes[2], texts[3].data(), &sizes[3]) == 0);
  // Drops the spare byte, so that whole vectors can be compared and size_of gives the true text
  // length.
  for (int i = 0; i < 4; ++i) texts[i].resize(sizes[i]);
  return true;
}

void issuer_sign_tool(const uint8_t* data, uint32_t length) {
  Bytes texts[4];
  if (!sign_tool_texts(data, length, texts)) return;
  // An empty vector's data() may be null, so an empty text is passed as a pointer to this byte
  // with length 0.
  const uint8_t nothing = 0;
  auto text = [&](int i) { return texts[i].empty() ? &nothing : texts[i].data(); };
  const Bytes der = written([&](uint8_t* o, uint32_t* s) {
    return EncodeExtensionIssuerSignTool(text(0), size_of(texts[0]), text(1), size_of(texts[1]), text(2),
                                         size_of(texts[2]), text(3), size_of(texts[3]), o, s);
  });
  Bytes again[4];
  require(sign_tool_texts(der.data(), size_of(der), again));
  for (int i = 0; i < 4; ++i) require(again[i] == texts[i]);
}

void parent_authority(const uint8_t* data, uint32_t length) {
  const Bytes oid = read_out([&](uint8_t* o, uint32_t* s) { return DecodeExtensionParentAS(data, length, o, s); });
  // Empty means either that the input did not decode or that there is no OID to write. The writer
  // below takes no size, so it needs an OID that tells its own length. As oid is not empty from
  // here on, a failed second read cannot pass as equal.
  if (oid.empty()) return;
  const Bytes der = written([&](uint8_t* o, uint32_t* s) { return EncodeExtensionParentAS(oid.data(), o, s); });
  require(read_out([&](uint8_t* o, uint32_t* s) { return DecodeExtensionParentAS(der.data(), size_of(der), o, s); }) ==
          oid);
}

}  // namespace

// The remainder picks the reader: selector 20 gives 6, the invalidity date. Types whose reader and
// writer both deal in plain contents bytes share contents_value and differ only in the function
// pair passed; the others have their own function because their fields need separate checks.
void fuzz_extension_value(uint32_t selector, const uint8_t* data, uint32_t length) {
  switch (selector % 14) {
    case 0: bit_mask(data, length); break;
    case 1: authority_key_identifier(data, length); break;
    case 2:
      contents_value(DecodeExtensionSubjectKeyIdentifier, EncodeExtensionSubjectKeyIdentifier, data, length);
      break;
    case 3: basic_constraints(data, length); break;
    case 4: distribution_points(data, length); break;
    case 5: reason_code(data, length); break;
    case 6: invalidity_date(data, length); break;
    case 7: contents_value(DecodeExtensionSnils, EncodeExtensionSnils, data, length); break;
    case 8: contents_value(DecodeExtensionRelatedVeskKod, EncodeExtensionRelatedVeskKod, data, length); break;
    case 9: key_storage(data, length); break;
    case 10: extended_key_usages(data, length); break;
    case 11: parent_authority(data, length); break;
    case 12: contents_value(DecodeExtensionCrlNumber, EncodeExtensionCrlNumber, data, length); break;
    default:
      if (selector % 2 == 0)
        certificate_policies(data, length);
      else
        issuer_sign_tool(data, length);
  }
}
