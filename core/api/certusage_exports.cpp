// Certificate usage information through the exports: the three lists of a
// certificate, each with the caller's size answered like any buffer.
#include <cstring>

#include "core/api/call_frame.h"
#include "core/certusage/cert_usage.h"
#include "core/cr_api.h"
#include "core/result_codes.h"

namespace {

// Sets *size to the list's length; CR_ERR_BUFFER when the buffer is
// missing or shorter, else the list is copied.
cr_result give_list(const std::string& list, char* buffer, int* size) {
  const int needed = static_cast<int>(list.size());
  const bool fits = buffer != nullptr && *size >= needed;
  *size = needed;
  if (!fits) return CR_ERR_BUFFER;
  std::memcpy(buffer, list.data(), list.size());
  return CR_OK;
}

}  // namespace

extern "C" {

CR_EXPORT cr_result cr_get_cert_usage_info(cr_handle context, const void* der, int length, char* subject_tool,
                                           int* subject_size, char* issuer_tools, int* issuer_size,
                                           char* policies, int* policies_size) {
  core::CallFrame frame;
  if (!frame.check(length >= 0 && (der != nullptr || length == 0)).ok() ||
      !frame.check(subject_size != nullptr && issuer_size != nullptr && policies_size != nullptr).ok() ||
      !frame.take_context(context).ok())
    return frame.result();
  core::CertUsage usage;
  if (!core::read_cert_usage(static_cast<const std::uint8_t*>(der), static_cast<std::size_t>(length), &usage))
    return -1;
  cr_result result = CR_OK;
  if (give_list(usage.lists[core::CertUsage::subject_tool], subject_tool, subject_size) != CR_OK)
    result = CR_ERR_BUFFER;
  if (give_list(usage.lists[core::CertUsage::issuer_tools], issuer_tools, issuer_size) != CR_OK)
    result = CR_ERR_BUFFER;
  if (give_list(usage.lists[core::CertUsage::policies], policies, policies_size) != CR_OK) return CR_ERR_BUFFER;
  return result;
}

}  // extern "C"
