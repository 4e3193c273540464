/*
 * Fills two constant tables with pointers to this library's exported functions, so that the code
 * shared with the CMS library calls them through a table and not by name. The first table serves
 * reading, editing and re-encoding of CMS messages, the second the assembly of a new SignedData
 * with its signer. Entries are matched to the members of the table types by position alone, so an
 * entry must move whenever its member does.
 */
#include "asn1/conversions/own_asn1_calls.h"

#include "asn1/asn1_api.h"

namespace asn1 {

// The extern declaration in the included header gives this const object external linkage; without
// it the table would be private to this source file. Swapping two entries of the same function
// type would still compile.
const signer_files::Asn1Calls kOwnAsn1Calls = {
    &::DecodeCmsContentInfo,
    &::FreeCmsContentInfo,
    &::GetCmsContentInfoTypeOid,
    &::GetCmsContentInfoContent,
    &::IsOidEquals,
    &::CreateCmsContentInfo,
    &::SetCmsContentInfoTypeOid,
    &::SetCmsContentInfoContent,
    &::EncodeCmsContentInfo,
    &::DecodeCmsSignedData,
    &::EncodeCmsSignedData,
    &::FreeCmsSignedData,
    &::GetCmsSignedDataVersion,
    &::GetCmsSignedDataDigestAlgorithmsCount,
    &::GetCmsSignedDataSignerInfosCount,
    &::GetCmsSignedDataCertificatesCount,
    &::GetCmsSignedDataCrlsCount,
    &::GetCmsSignedDataContent,
    &::GetCmsSignedDataSignerInfo,
    &::DeleteCmsSignedDataSignerInfo,
    &::GetCmsSignerInfoSignedAttributes,
    &::GetRsaAttributesAttributesCount,
    &::GetRsaAttributesAttributeOid,
    &::GetRsaAttributesAttributeValuesCount,
    &::GetRsaAttributesAttributeValue,
    &::DecodeTime,
};

const signer_files::AssemblyCalls kOwnAssemblyCalls = {
    &::CreateCmsSignedData,
    &::SetCmsSignedDataVersion,
    &::AddCmsSignedDataDigestAlgorithmOidAndParameters,
    &::SetCmsSignedDataContentTypeOid,
    &::SetCmsSignedDataContent,
    &::AddCmsSignedDataSignerInfo,
    &::SetCmsSignerInfoVersion,
    &::GetCertificateIssuer,
    &::GetCertificateSerialNumber,
    &::SetCmsSignerInfoSignerIdentifierIssuerAndSerialNumber,
    &::SetCmsSignerInfoDigestAlgorithmOidAndParameters,
    &::SetCmsSignerInfoSignatureAlgorithmOidAndParameters,
    &::SetCmsSignerInfoSignature,
};

}  // namespace asn1
