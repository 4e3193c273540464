/*
 * Gathers ASN.1 functions bound by this library into two constant tables, one for reading and
 * editing signed data and one for assembling it, so that shared code can call them without knowing
 * the binding. Each table is built on the first call of its function and the same object is
 * returned afterwards, so start-up has to bind the ASN.1 library before that first call.
 */
#include "cms/binding/signer_file_calls.h"

#include "cms/binding/asn1_binding.h"

namespace cms {

const signer_files::Asn1Calls& signer_file_calls() {
  // Filled by position: the order here has to follow the members of Asn1Calls, and two functions
  // of the same type swapped by mistake would still compile.
  static const signer_files::Asn1Calls calls = {
      CMS_ASN1(DecodeCmsContentInfo),
      CMS_ASN1(FreeCmsContentInfo),
      CMS_ASN1(GetCmsContentInfoTypeOid),
      CMS_ASN1(GetCmsContentInfoContent),
      CMS_ASN1(IsOidEquals),
      CMS_ASN1(CreateCmsContentInfo),
      CMS_ASN1(SetCmsContentInfoTypeOid),
      CMS_ASN1(SetCmsContentInfoContent),
      CMS_ASN1(EncodeCmsContentInfo),
      CMS_ASN1(DecodeCmsSignedData),
      CMS_ASN1(EncodeCmsSignedData),
      CMS_ASN1(FreeCmsSignedData),
      CMS_ASN1(GetCmsSignedDataVersion),
      CMS_ASN1(GetCmsSignedDataDigestAlgorithmsCount),
      CMS_ASN1(GetCmsSignedDataSignerInfosCount),
      CMS_ASN1(GetCmsSignedDataCertificatesCount),
      CMS_ASN1(GetCmsSignedDataCrlsCount),
      CMS_ASN1(GetCmsSignedDataContent),
      CMS_ASN1(GetCmsSignedDataSignerInfo),
      CMS_ASN1(DeleteCmsSignedDataSignerInfo),
      CMS_ASN1(GetCmsSignerInfoSignedAttributes),
      CMS_ASN1(GetRsaAttributesAttributesCount),
      CMS_ASN1(GetRsaAttributesAttributeOid),
      CMS_ASN1(GetRsaAttributesAttributeValuesCount),
      CMS_ASN1(GetRsaAttributesAttributeValue),
      CMS_ASN1(DecodeTime),
  };
  return calls;
}

const signer_files::AssemblyCalls& assembly_calls() {
  // Also filled by position, in the member order of AssemblyCalls. C++ lets concurrent first calls
  // build this static only once.
  static const signer_files::AssemblyCalls calls = {
      CMS_ASN1(CreateCmsSignedData),
      CMS_ASN1(SetCmsSignedDataVersion),
      CMS_ASN1(AddCmsSignedDataDigestAlgorithmOidAndParameters),
      CMS_ASN1(SetCmsSignedDataContentTypeOid),
      CMS_ASN1(SetCmsSignedDataContent),
      CMS_ASN1(AddCmsSignedDataSignerInfo),
      CMS_ASN1(SetCmsSignerInfoVersion),
      CMS_ASN1(GetCertificateIssuer),
      CMS_ASN1(GetCertificateSerialNumber),
      CMS_ASN1(SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber),
      CMS_ASN1(SetCmsSignerInfoDigestAlgorithmOidAndParameters),
      CMS_ASN1(SetCmsSignerInfoSignatureAlgorithmOidAndParameters),
      CMS_ASN1(SetCmsSignerInfoSignature),
  };
  return calls;
}

}  // namespace cms
