#include "core/certusage/cert_usage.h"

#include <cstring>

#include "core/certusage/der_walk.h"
#include "core/certusage/usage_text.h"

namespace core {

namespace {

constexpr std::uint8_t tag_oid = 0x06;
constexpr std::uint8_t tag_utf8_string = 0x0C;
constexpr std::uint8_t tag_octet_string = 0x04;
constexpr std::uint8_t tag_sequence = 0x30;
// Certificate, tbsCertificate, [3], extensions, extension: its identifier.
constexpr int extension_id_depth = 5;

const char* const list_oids[CertUsage::list_count] = {"1.2.643.100.111", "1.2.643.100.112", "2.5.29.32"};

class UsageCollector : public DerVisitor {
 public:
  explicit UsageCollector(CertUsage* out) : out_(out) {}

  bool element(const DerElement& element) override {
    if (list_ != nullptr && element.start >= collect_end_) list_ = nullptr;
    if (list_ != nullptr && !collect(element)) return false;
    if (element.depth == extension_id_depth && element.tag == tag_oid) start_list(element);
    previous_end_ = element.content + element.length;
    return true;
  }

 private:
  bool collect(const DerElement& element) {
    if (element.tag == tag_oid) {
      std::string text;
      if (!usage_oid_text(element.content, element.length, &text)) return false;
      add(text);
    } else if (element.tag == tag_utf8_string) {
      add(usage_text_from_utf8(element.content, element.length));
    } else if (element.tag == tag_octet_string && (element.length == 0 || element.content[0] != tag_sequence)) {
      // An extension's value that is a single string.
      DerElement inner;
      if (der_read_header(element.content, element.length, &inner))
        add(usage_text_from_utf8(inner.content, inner.length));
    }
    return true;
  }

  void start_list(const DerElement& element) {
    std::string oid;
    if (!usage_oid_text(element.content, element.length, &oid)) return;
    for (int i = 0; i < CertUsage::list_count; ++i)
      if (oid == list_oids[i]) {
        list_ = &out_->lists[i];
        collect_end_ = previous_end_;  // the end of the extension
      }
  }

  // An empty text is left out too: its zero would end the list.
  void add(const std::string& text) {
    if (text.empty() || list_->size() + text.size() + 2 > cert_usage_list_max) return;
    list_->append(text);
    list_->push_back('\0');
  }

  CertUsage* out_;
  std::string* list_ = nullptr;
  const std::uint8_t* collect_end_ = nullptr;
  const std::uint8_t* previous_end_ = nullptr;
};

}  // namespace

bool read_cert_usage(const std::uint8_t* der, std::size_t length, CertUsage* out) {
  *out = CertUsage();
  UsageCollector collector(out);
  const bool walked = der_walk(der, length, collector);
  for (std::string& list : out->lists) {
    if (!walked) list.clear();
    list.push_back('\0');
  }
  return walked;
}

}  // namespace core
