// Result codes the CMS library makes itself. Codes of the crypto core and of
// the ASN.1 library (one numbering) pass through unchanged.
#pragma once

enum cms_result_code : int {
  CMS_OK = 0,
  CMS_ERR_NO_MEMORY = 1,
  CMS_ERR_SIGNATURE = 2,
  CMS_ERR_SEEK = 3,
  CMS_ERR_LENGTH = 3,
  CMS_ERR_NO_SESSION_KEY = 4,
  CMS_ERR_OPEN = 12,
  CMS_ERR_PARAM = 32,
  CMS_ERR_NO_CONTEXT = 39,
  CMS_ERR_READ = 46,
  CMS_ERR_WRITE = 47,
  CMS_ERR_BUFFER = 49,
  CMS_ERR_CORE_LEVEL = 111,
  CMS_ERR_DECODE = 302,
  CMS_ERR_KIND = 307,
  CMS_ERR_NOT_SIGNED_DATA = 314,
  CMS_ERR_NO_SIGNER = 315,
  CMS_ERR_NO_CONTENT = 316,
  CMS_ERR_NO_CORE = 318,
  CMS_ERR_DIFFERENT = 320,
  CMS_ERR_NOT_FOUND = 322,
  CMS_ERR_ATTRIBUTE = 323,
  CMS_ERR_DIGEST = 324,
  CMS_ERR_NO_CERTIFICATE = 326,
  CMS_ERR_SIGNER_EXPIRED = 329,
  CMS_ERR_CRL_TIME = 334,
  CMS_ERR_CRL_FILE = 337,
};
