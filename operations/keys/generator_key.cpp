#include "operations/keys/generator_key.h"

#include "common/error_texts.h"
#include "operations/files/core_text.h"
#include "operations/files/path_parts.h"

namespace operations {
namespace {

constexpr int result_not_for_generator = 8;
constexpr int result_user_cancelled = 28;
constexpr int result_write_failed = 47;

bool carrier_answers(const binding::CoreTable& core, cr_handle context) {
  unsigned char number[100];
  int length = sizeof number;
  return core.cr_get_tm_number(context, number, &length) == 0;
}

}  // namespace

std::string prnd_path_beside(const std::string& key_path) {
  const std::size_t cut = last_separator(key_path);
  return (cut == std::string::npos ? std::string() : key_path.substr(0, cut + 1)) + "prnd.db3";
}

int init_prnd_key(const binding::CoreTable& core, cr_handle context, Prompter& prompter, const GeneratorKeyTexts& texts,
                  bool for_main_key, int carrier, const std::string& key_path) {
  const std::string label = for_main_key ? texts.main_key_label : texts.sign_key_label;
  const bool on_carrier = key_path.empty();
  const std::string prnd = on_carrier ? std::string() : core_path(prnd_path_beside(key_path));
  const char* prnd_arg = on_carrier ? nullptr : prnd.c_str();
  for (;;) {
    // 1 to 3: a key that exists.
    if (core.cr_init_prnd(context, nullptr, 0) == 0) return 0;
    if (on_carrier) {
      const std::string request = fill_text(carrier == 1 ? texts.attach_tablet : texts.insert_token, {label});
      if (!carrier_answers(core, context) && !prompter.confirm(fill_text(texts.enter_or_escape, {request}))) break;
      if (core.cr_init_prnd(context, nullptr, 0) == 0) {
        if (!prompter.confirm(fill_text(texts.read_from_carrier, {label}))) break;
        return 0;
      }
    } else {
      if (core.cr_init_prnd(context, prnd_arg, 0) == 0) return 0;
      if (!prompter.confirm(fill_text(texts.insert_flash, {label}))) break;
      if (core.cr_init_prnd(context, prnd_arg, 0) == 0) {
        prompter.tell(fill_text(texts.read_from_flash, {label}));
        return 0;
      }
    }
    // 4: a new key from the user.
    prompter.tell(fill_text(texts.making_new_key, {label, label}));
    int result = core.cr_init_prnd(context, prnd_arg, 1);
    if (result == 0) return 0;
    if (result == result_user_cancelled) {
      prompter.tell(texts.cancelled);
      break;
    }
    // 5: the key is made but not stored: write it again. A carrier that
    // cannot keep it at all (8, a TM1992) is told as the write says it.
    if (result == 35 || result == 12 || result == 30 || result == result_not_for_generator) {
      if (on_carrier) {
        const std::string request =
            fill_text(carrier == 1 ? texts.attach_tablet_to_write : texts.insert_token_to_write, {label});
        prompter.tell(request);
        if (!carrier_answers(core, context) && !prompter.confirm(fill_text(texts.enter_to_go_on, {request}))) break;
        result = core.cr_write_prnd(context, nullptr);
        if (result == result_not_for_generator) prompter.tell(texts.not_for_generator);
      } else {
        result = core.cr_write_prnd(context, prnd_arg);
      }
      if (result == 0) {
        if (!prompter.confirm(fill_text(texts.written, {label}))) break;
        return 0;
      }
      if (!prompter.confirm(fill_text(texts.write_failed, {label}))) break;
      result = result_write_failed;
    }
    if (!prompter.confirm(fill_text(texts.error, {std::to_string(result), common::CrErrorText(result), label}))) break;
  }
  // 6: given up.
  prompter.confirm(texts.given_up);
  return 1;
}

}  // namespace operations
