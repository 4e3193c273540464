// Result codes of the chain walk and the CRL checks (one numbering with
// cms/cms_result.h; 2, a wrong signature, is the core's).
#pragma once

constexpr int CMS_ERR_NOT_GOST_KEY = 317;   // the certificate's key is not GOST R 34.10-2001
constexpr int CMS_ERR_NOT_ISSUER = 321;     // names, key identifiers or the right to issue differ
constexpr int CMS_ERR_NO_ISSUER = 326;      // no issuer found, an empty list, or a chain too long
constexpr int CMS_ERR_EXPIRED = 327;        // outside the validity period at the check time
constexpr int CMS_ERR_ATTACHED_ROOT = 328;  // the chain ends in a self-signed certificate not from the trusted files
constexpr int CMS_ERR_REVOKED = 332;        // listed in a CRL
constexpr int CMS_ERR_CRL_CHECK = 333;      // a CRL of the list failed its own check
