#include "apps/keygen/ferrow_startup.h"

#include "apps/keygen/core_binding.h"
#include "apps/keygen/earlier_key.h"
#include "apps/keygen/ferrow_texts.h"
#include "apps/keygen/one_component_keys.h"
#include "apps/keygen/two_component_keys.h"
#include "operations/keys/generator_key.h"
#include "operations/keys/prompter.h"

namespace keygen {
namespace {

// Texts of the generator key's steps in this program's boxes.
const operations::GeneratorKeyTexts generator_key_texts = {
    "с Главным ключом",
    "с закрытым ключом ЭП",
    "Приложите таблетку {}",
    "Вставьте носитель Fobrix {}",
    "{}",
    "Ключ ДСЧ успешно прочитан с носителя {}.\n\nДСЧ успешно инициализирован.\n\nНажмите \"ОК\"",
    "Вставьте флеш–накопитель {}",
    "Ключ ДСЧ успешно прочитан с носителя {}.",
    "Ключ датчика случайных чисел (ДСЧ) не был прочитан с носителя {}.\n\nСейчас будет произведено создание "
    "ключа ДСЧ и его запись на носитель {}.\n\nВводите с клавиатуры цифры в квадратах, отображаемых в "
    "специальном окне, или нажимайте на них левой кнопкой мыши.\n\nДля продолжения нажмите \"ОК\"",
    "Генерация ключа ДСЧ прервана пользователем.\n\nДСЧ не инициализирован.\n\nНажмите \"ОК\" для выхода",
    "Приложите таблетку {} для записи ключа ДСЧ",
    "Вставьте носитель Fobrix {} для записи ключа ДСЧ",
    "{}",
    "Таблетка TM1992 не предназначена для хранения ключа ДСЧ!",
    "Ключ ДСЧ успешно сгенерирован и записан на носитель {}.\n\nДСЧ успешно инициализирован.\n\nНажмите \"ОК\"",
    "Ошибка записи на носитель {}",
    "Ошибка номер {} ({}) при попытке записи на носитель {}.\n\nПовторите позднее",
    "Внимание! Ключи не созданы!",
};

// Boxes without owner: a note with OK, a question with OK and Cancel.
class BoxPrompter : public operations::Prompter {
 public:
  void tell(const std::string& text) override {
    platform::message_box({nullptr, text, "Quillmark 5.7.5", platform::MessageIcon::information,
                           platform::MessageButtons::ok});
  }
  bool confirm(const std::string& text) override {
    return platform::message_box({nullptr, text, "Quillmark 5.7.5", platform::MessageIcon::none,
                                  platform::MessageButtons::ok_cancel}) == platform::answer_ok;
  }
  bool ask_secret(const std::string&, int, operations::SecretText&) override { return false; }
};

}  // namespace

int init_prnd_key_in_boxes(FerrowState& state, int subject, int carrier_mode, const std::string& key_path) {
  BoxPrompter prompter;
  return operations::init_prnd_key(state.core, state.context, prompter, generator_key_texts, subject == 1,
                                   carrier_mode, key_path);
}

StartOutcome run_ferrow(FerrowState& state, FerrowFrontEnds& front_ends) {
  if (ReadFerrowParameters(nullptr, state.settings) != 0) return StartOutcome::settings_missing;
  configure_ferrow_texts(state.settings);
  state.carrier_mode = state.settings.tm_use;
  if (!state.operations.init_prnd_key) state.operations.init_prnd_key = init_prnd_key_in_boxes;
  if (!state.operations.generate_one_component) state.operations.generate_one_component = RunOneComponentPage;
  if (!state.operations.activate_one_component)
    state.operations.activate_one_component = [](FerrowState& s, common::DialogView& page) {
      ActivateEarlierKey(s, page);
    };
  if (!state.operations.generate_two_component) state.operations.generate_two_component = RunTwoComponentPage;
  if (!state.operations.activate_two_component) state.operations.activate_two_component = RunTwoComponentActivation;
  if (BindCoreForKeyGeneration(nullptr, state.settings.dll_path, state.core) != 0)
    return StartOutcome::core_not_bound;
  if (state.settings.use_wizard != 0) {
    if (!front_ends.run_wizard(state)) return StartOutcome::wizard_cancelled;
    state.wizard.finished = true;
  }
  front_ends.run_sheet(state);
  return StartOutcome::sheet_closed;
}

bool sheet_has_two_component_page(const FerrowState& state) { return state.core.cr_init != nullptr; }

int sheet_first_page(const FerrowState& state) {
  return state.wizard.finished && state.wizard.kind == 2 && sheet_has_two_component_page(state) ? 1 : 0;
}

}  // namespace keygen
