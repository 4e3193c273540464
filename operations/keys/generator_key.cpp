/*
 * Gets the random generator keyed through a dialogue with the user. Each round tries the key the
 * core can already use, then the one on the carrier or beside the key file, then a new one, which
 * may need a separate write. A refused question usually leaves the loop for the closing text and
 * 1, while agreeing to the error question starts a new round. Messages and questions pass through
 * `Steps`, so a program drops one by leaving its text empty.
 */
#include "operations/keys/generator_key.h"

#include "common/error_texts.h"
#include "operations/files/core_text.h"
#include "operations/files/path_parts.h"

namespace operations {
namespace {

constexpr int result_not_for_generator = 8;
constexpr int result_user_cancelled = 28;
constexpr int result_write_failed = 47;

// The number is read only to see whether the call succeeds; its bytes are dropped.
bool carrier_answers(const binding::CoreTable& core, cr_handle context) {
  unsigned char number[100];
  int length = sizeof number;
  return core.cr_get_tm_number(context, number, &length) == 0;
}

}  // namespace

// Unlike `folder_of`, this takes a bare name as having an empty folder: "keys\a.key" gives
// "keys\prnd.db3" and "a.key" gives "prnd.db3".
std::string prnd_path_beside(const std::string& key_path) {
  const std::size_t cut = last_separator(key_path);
  return (cut == std::string::npos ? std::string() : key_path.substr(0, cut + 1)) + "prnd.db3";
}

namespace {

// The texts of the steps shown through the prompter: empty texts are not
// shown (a confirm of one goes on).
class Steps {
 public:
  explicit Steps(Prompter& prompter) : prompter_(prompter) {}
  void tell(const std::string& text, const std::string& caption, PromptBox kind) {
    if (text.empty()) return;
    prompter_.next_box(caption, kind);
    prompter_.tell(text);
  }
  bool confirm(const std::string& text, const std::string& caption, PromptBox kind) {
    if (text.empty()) return true;
    prompter_.next_box(caption, kind);
    return prompter_.confirm(text);
  }
  // An empty text is passed on here, unlike above: the wait has to take place even with nothing to
  // show.
  bool wait_for_carrier(const std::string& text) { return prompter_.wait_for_carrier(text); }

 private:
  Prompter& prompter_;
};

// Separates the seeding codes after which `cr_write_prnd` is tried from those that go straight to
// the error question. Code 8 falls on either side, as the boxes say.
bool makes_a_write(int result, const GeneratorKeyBoxes& boxes) {
  return result == 35 || result == 12 || result == 30 ||
         (result == result_not_for_generator && !boxes.seeding_8_is_error);
}

}  // namespace

int init_prnd_key(const binding::CoreTable& core, cr_handle context, Prompter& prompter, const GeneratorKeyTexts& texts,
                  bool for_main_key, int carrier, const std::string& key_path) {
  // Default boxes mean no captions, a new key that is announced and not asked about, and a write
  // after an 8 from the seeding.
  return init_prnd_key(core, context, prompter, texts, GeneratorKeyBoxes(), for_main_key, carrier, key_path);
}

int init_prnd_key(const binding::CoreTable& core, cr_handle context, Prompter& prompter, const GeneratorKeyTexts& texts,
                  const GeneratorKeyBoxes& boxes, bool for_main_key, int carrier, const std::string& key_path) {
  const GeneratorKeyBoxes::Captions& captions = boxes.captions;
  Steps steps(prompter);
  const std::string label = for_main_key ? texts.main_key_label : texts.sign_key_label;
  const bool on_carrier = key_path.empty();
  const std::string prnd_shown = on_carrier ? std::string() : prnd_path_beside(key_path);
  // `prnd_shown` goes into the captions and `prnd` to the core. `prnd_arg` points into `prnd`,
  // which must therefore live as long as the loop.
  const std::string prnd = on_carrier ? std::string() : core_path(prnd_shown);
  const char* prnd_arg = on_carrier ? nullptr : prnd.c_str();
  for (;;) {
    // 1 to 3: a key that exists.
    if (core.cr_init_prnd(context, nullptr, 0) == 0) return 0;
    if (on_carrier) {
      const std::string request = fill_text(carrier == 1 ? texts.attach_tablet : texts.insert_token, {label});
      // The wait is skipped when the carrier already answers. If the key still cannot be read
      // afterwards, the steps go on to a new one.
      if (!carrier_answers(core, context) && !steps.wait_for_carrier(fill_text(texts.enter_or_escape, {request})))
        break;
      if (core.cr_init_prnd(context, nullptr, 0) == 0) {
        if (!steps.confirm(fill_text(texts.read_from_carrier, {label}), std::string(), PromptBox::message)) break;
        return 0;
      }
    } else {
      if (core.cr_init_prnd(context, prnd_arg, 0) == 0) return 0;
      if (!steps.confirm(fill_text(texts.insert_flash, {label}), fill_text(captions.flash, {prnd_shown}),
                         PromptBox::question))
        break;
      if (core.cr_init_prnd(context, prnd_arg, 0) == 0) {
        steps.tell(fill_text(texts.read_from_flash, {label}), std::string(), PromptBox::message);
        return 0;
      }
    }
    // 4: a new key from the user.
    const std::string announce = fill_text(texts.making_new_key, {label, label});
    if (boxes.ask_before_new_key) {
      if (!steps.confirm(announce, captions.new_key, PromptBox::question)) break;
    } else {
      steps.tell(announce, captions.new_key, PromptBox::message);
    }
    // The last argument is 1 for a new key; the calls above pass 0 and only try one that exists.
    int result = core.cr_init_prnd(context, prnd_arg, 1);
    if (result == 0) return 0;
    if (result == result_user_cancelled) {
      steps.tell(texts.cancelled, captions.cancelled, PromptBox::message);
      break;
    }
    // 5: the key is made but not stored: write it again. A carrier that
    // cannot keep it at all (8, a TM1992) is told as the write says it.
    if (makes_a_write(result, boxes)) {
      if (on_carrier) {
        const std::string request =
            fill_text(carrier == 1 ? texts.attach_tablet_to_write : texts.insert_token_to_write, {label});
        if (boxes.tell_write_request) steps.tell(request, std::string(), PromptBox::message);
        if (!carrier_answers(core, context) && !steps.wait_for_carrier(fill_text(texts.enter_to_go_on, {request}))) {
          const std::string& not_written = carrier == 1 ? boxes.not_written_tablet : boxes.not_written_token;
          // With this text set the function ends with 1 at once; without it the closing text is
          // shown first.
          if (not_written.empty()) break;
          steps.tell(not_written, captions.not_written, PromptBox::error_message);
          return 1;
        }
        result = core.cr_write_prnd(context, nullptr);
        // The result stays 8 after this message, so the write-failed question follows as well.
        if (result == result_not_for_generator)
          steps.tell(texts.not_for_generator, captions.not_for_generator, PromptBox::error_message);
      } else {
        result = core.cr_write_prnd(context, prnd_arg);
      }
      if (result == 0) {
        if (!steps.confirm(fill_text(texts.written, {label}), captions.written, PromptBox::message)) break;
        return 0;
      }
      const std::string failed_caption =
          on_carrier ? captions.write_failed_carrier : fill_text(captions.write_failed_file, {prnd_shown});
      if (!steps.confirm(fill_text(texts.write_failed, {label}), failed_caption, PromptBox::error_question)) {
        if (boxes.write_failed_cancel_ends) return 1;
        break;
      }
      // The write's own code is replaced, so the error question shows 47 whatever the write
      // returned.
      result = result_write_failed;
    }
    if (!steps.confirm(fill_text(texts.error, {std::to_string(result), common::CrErrorText(result), label}),
                       captions.error, PromptBox::error_message))
      break;
  }
  // 6: given up.
  steps.confirm(texts.given_up, captions.given_up, PromptBox::error_message);
  // The answer to the closing text is not looked at: either one gives 1.
  return 1;
}

}  // namespace operations
