// The public-key form filled into hostile templates: it must stay in bounds,
// answer 0 or one of its format errors, and grow the text by no more than
// its replacements can; the identifier's bytes, taken from the input too,
// must come out escaped. A marker that line breaks may split is found
// inside the text, as what it names once the breaks are dropped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/public_key_form.h"
#include "common/rtf_filler.h"

namespace {

bool is_form_result(int result) {
  return (result >= 0 && result <= 16) || result == common::form_no_control_value ||
         result == common::form_no_number_marker || result == common::form_no_identifier_line ||
         result == common::form_no_tablet_line;
}

// Every '{', '}' and '\' of an escaped text belongs to an escape.
void check_escaped(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' || text[i] == '}') std::abort();
    if (text[i] != '\\') continue;
    if (i + 1 >= text.size()) std::abort();
    const char next = text[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      ++i;
    } else if (next != '\'' || i + 3 >= text.size()) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  std::uint8_t record[common::form_record_size];
  for (int i = 0; i < common::form_record_size; ++i) record[i] = static_cast<std::uint8_t>(i * 31 + data[0]);
  const std::uint8_t number[common::form_number_size] = {0x0C, 1, 2, 3, 4, 5, 6, 7};
  common::PublicKeyForm form;
  form.record = record;
  form.carrier_number = (data[0] & 1) != 0 ? number : nullptr;
  form.line_prefix = (data[0] & 2) != 0 ? "\\par " : "";
  form.identifier.assign(reinterpret_cast<const char*>(data + 1), 8);
  form.full_name.assign(reinterpret_cast<const char*>(data + 1), 4);
  check_escaped(common::RtfEscape(form.identifier));
  std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
  const std::size_t before = text.size();
  const int result = common::FillPublicKeyForm(text, form);
  if (!is_form_result(result)) std::abort();
  // Every replacement is at most a few hundred bytes longer than its marker.
  if (text.size() > before + 2000) std::abort();

  // The marker: the input's first byte and the next few.
  const std::string whole(reinterpret_cast<const char*>(data + 9), size - 9);
  const std::string marker(reinterpret_cast<const char*>(data + 1), 1 + data[0] % 8);
  if (marker.find_first_of("\r\n") != std::string::npos) return 0;
  const common::MarkerSpan span = common::FindMarker(whole, marker);
  if (!span.found()) return 0;
  if (span.position + span.length > whole.size() || whole[span.position] != marker[0]) std::abort();
  std::string seen;
  for (std::size_t i = span.position; i < span.position + span.length; ++i)
    if (whole[i] != '\r' && whole[i] != '\n') seen += whole[i];
  if (seen != marker) std::abort();
  return 0;
}
