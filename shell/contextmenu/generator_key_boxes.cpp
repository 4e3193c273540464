/*
 * Keys the core's random number generator for a command, from a file beside the key or from a
 * carrier. InitPrndKey first settles the cases that need no dialogue: a generator already keyed, a
 * core that came seeded, or nothing to work with. Otherwise it hands the shared routine this
 * extension's texts and captions and a BoxPrompter, through which that routine shows its boxes and
 * waits for a carrier.
 */
#include "shell/contextmenu/generator_key_boxes.h"

#include "operations/keys/generator_key.h"
#include "operations/keys/prompter.h"

namespace contextmenu {
namespace {

const char* const keys_not_made = "Внимание! Ключи не созданы!";
const char* const error_caption = "Ошибка";

// The {} marks are slots for the shared routine to fill; formatted() in this extension is
// printf-style and would leave them as they stand.
operations::GeneratorKeyTexts generator_key_texts() {
  operations::GeneratorKeyTexts texts;
  texts.main_key_label = "с Главным ключом";
  texts.sign_key_label = "с закрытым ключом ЭП";
  texts.attach_tablet = "Приложите таблетку {}";
  texts.insert_token = "Вставьте носитель Fobrix {}";
  texts.enter_or_escape = "{}";
  texts.insert_flash = "Вставьте флеш–накопитель {}";
  texts.making_new_key =
      "Ключ датчика случайных чисел (ДСЧ) не был прочитан с носителя {}.\n\nСейчас будет произведено создание "
      "ключа ДСЧ и его запись на носитель {}.\n\nВводите с клавиатуры цифры в квадратах, отображаемых в "
      "специальном окне, или нажимайте на них левой кнопкой мыши.\n\nДля продолжения нажмите \"ОК\"";
  texts.cancelled = "Генерация ключа ДСЧ прервана пользователем.\n\nДСЧ не инициализирован.\n\nНажмите \"ОК\" для выхода";
  texts.attach_tablet_to_write = "Приложите таблетку {} для записи ключа ДСЧ";
  texts.insert_token_to_write = "Вставьте носитель Fobrix {} для записи ключа ДСЧ";
  texts.enter_to_go_on = "{}";
  texts.not_for_generator = "Таблетка TM1992 не предназначена для хранения ключа ДСЧ!";
  texts.written = "Ключ ДСЧ успешно записан на носитель {}.\n\nНажмите \"ОК\"";
  texts.write_failed = "Ошибка записи на носитель {}";
  texts.error = "Ошибка номер {} ({}) при попытке записи на носитель {}.\n\nПовторите позднее";
  texts.given_up = keys_not_made;
  return texts;
}

operations::GeneratorKeyBoxes generator_key_boxes() {
  operations::GeneratorKeyBoxes boxes;
  boxes.captions.flash = "{}";
  boxes.captions.new_key = "Создание ключа ДСЧ";
  boxes.captions.cancelled = "ДСЧ не инициализирован";
  boxes.captions.not_written = error_caption;
  boxes.captions.not_for_generator = "Ключ ДСЧ не записан";
  boxes.captions.written = "ДСЧ инициализирован";
  boxes.captions.write_failed_file = "{}";
  boxes.captions.write_failed_carrier = "Ошибка записи!";
  boxes.captions.error = "Ошибка записи!";
  boxes.captions.given_up = error_caption;
  boxes.ask_before_new_key = true;
  boxes.tell_write_request = false;
  boxes.seeding_8_is_error = true;
  boxes.write_failed_cancel_ends = true;
  boxes.not_written_tablet = "Внимание! Ключ ДСЧ не записан на таблетку!";
  boxes.not_written_token = "Внимание! Ключ ДСЧ не записан в Fobrix!";
  return boxes;
}

// Boxes owned by the command's window; a carrier waited for in the
// tablet dialog.
class BoxPrompter : public operations::Prompter {
 public:
  // The wait callback is held by reference, so it must outlive the prompter; InitPrndKey meets
  // this by using the prompter only within its own call.
  BoxPrompter(platform::WindowHandle owner, const CarrierWait& wait) : owner_(owner), wait_(wait) {}
  // Sets the caption and kind for the next box alone, so it has to be called before each box that
  // needs them; show() puts both back afterwards.
  void next_box(const std::string& caption, operations::PromptBox kind) override {
    caption_ = caption;
    kind_ = kind;
  }
  void tell(const std::string& text) override { show(text); }
  bool confirm(const std::string& text) override { return show(text); }
  // No password can be typed through these boxes, so the request is turned down and the secret is
  // left untouched.
  bool ask_secret(const std::string&, int, operations::SecretText&) override { return false; }
  // An empty callback counts as a carrier that did not come, and no box is shown for it.
  bool wait_for_carrier(const std::string& text) override { return wait_ && wait_(text); }

 private:
  bool show(const std::string& text) {
    using operations::PromptBox;
    // The kind decides two things separately: both question kinds get OK and Cancel, and both
    // error kinds get the error icon, so error_question has the two together.
    const bool question = kind_ == PromptBox::question || kind_ == PromptBox::error_question;
    const bool error = kind_ == PromptBox::error_question || kind_ == PromptBox::error_message;
    const int answer = platform::message_box(
        {owner_, text, caption_, error ? platform::MessageIcon::error : platform::MessageIcon::none,
         question ? platform::MessageButtons::ok_cancel : platform::MessageButtons::ok});
    // Back to an empty caption and a plain message, so that a later box without next_box() cannot
    // turn into a question by accident.
    caption_.clear();
    kind_ = PromptBox::message;
    // A plain message gives true however it was closed; a question gives true only for OK.
    return !question || answer == platform::answer_ok;
  }

  platform::WindowHandle owner_;
  const CarrierWait& wait_;
  std::string caption_;
  operations::PromptBox kind_ = operations::PromptBox::message;
};

}  // namespace

std::string MakePrndPath(const std::string& path) { return operations::prnd_path_beside(path); }

// Gives 0 once the generator is usable, 1 after the box saying that no keys were made, else the
// shared routine's result. `which` is 1 for the main key; any other value means the signature key.
int InitPrndKey(platform::WindowHandle owner, CommandState& state, int which, const CarrierWait& wait) {
  const binding::CoreTable& core = state.core;
  const bool for_main_key = which == 1;
  // A main key that is not in files has no path. With carrier_mode 0 that leaves no medium to read
  // from or write to, which no_medium catches below.
  const std::string key_path = for_main_key ? (state.keys.main_key_in_files ? state.keys.gk : std::string())
                                            : state.keys.signature_key;
  // cr_get_tm_number is needed only with a carrier, so a core without it can still work with
  // files.
  const bool steps_usable = core.cr_init_prnd != nullptr && core.cr_write_prnd != nullptr &&
                            (state.keys.carrier_mode == 0 || core.cr_get_tm_number != nullptr);
  // Files without a path: only a generator keyed earlier will do.
  const bool no_medium = state.keys.carrier_mode == 0 && key_path.empty();
  if (steps_usable && no_medium && core.cr_init_prnd(state.context, nullptr, 0) == 0) return 0;
  // A core without the generator's functions: the context's own flags
  // tell whether it came seeded.
  const bool unbound = core.cr_init_prnd == nullptr || core.cr_write_prnd == nullptr;
  // The flag counts only when cr_init_prnd or cr_write_prnd is missing. With carrier_mode 1 and
  // just cr_get_tm_number missing, unbound is false and the error box follows even if the flag is
  // set.
  if (unbound && (state.init_flags & flag_generator_seeded) != 0) return 0;
  if (!steps_usable || no_medium) {
    platform::message_box({owner, keys_not_made, error_caption, platform::MessageIcon::error,
                           platform::MessageButtons::ok});
    return 1;
  }
  // Built on the first call and kept, since neither the texts nor the box settings depend on the
  // command; the prompter does, so it is made anew for each call.
  static const operations::GeneratorKeyTexts texts = generator_key_texts();
  static const operations::GeneratorKeyBoxes boxes = generator_key_boxes();
  BoxPrompter prompter(owner, wait);
  return operations::init_prnd_key(core, state.context, prompter, texts, boxes, for_main_key,
                                   state.keys.carrier_mode, key_path);
}

}  // namespace contextmenu
