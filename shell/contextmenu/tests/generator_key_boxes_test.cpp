// The generator's key in this program's boxes: a scripted core, the boxes
// recorded through the message-box hook and the tablet dialog's wait
// recorded as it is asked for.
#include "shell/contextmenu/generator_key_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error_texts.h"

namespace {

// Drives InitPrndKey without a real core or real windows and compares its result and its questions
// with a script. The three scripted core functions answer from globals filled in before the call,
// while the box hook and the wait callback append to one list, so the order between boxes and
// waits is checked as well. Replies of the user come from a second list. The globals and the hook
// outlive a single run, so they have to be set before a call that uses them, and the hook is taken
// out again afterwards.
std::vector<int> init_answers;  // cr_init_prnd's answers in order; the last repeats
std::size_t init_calls = 0;
// One fixed answer serves a whole row, unlike the seeding's list. A tablet answer of 4 therefore
// asks for a wait twice in a row that gets as far as writing: once before reading and once before
// the write.
int write_answer = 0;
int tablet_answer = 0;

cr_result scripted_init_prnd(cr_handle, const char*, int) {
  // The list must hold at least one answer, since size() - 1 would wrap round on an empty one.
  // With {1, 0} the calls get 1, 0, 0 and so on.
  const int answer = init_answers[init_calls < init_answers.size() ? init_calls : init_answers.size() - 1];
  ++init_calls;
  return answer;
}
cr_result scripted_write_prnd(cr_handle, const char*) { return write_answer; }
cr_result scripted_tm_number(cr_handle, void*, int*) { return tablet_answer; }

struct Case {
  const char* what;
  int carrier;  // 0 the key file A:\keys\sign.key, 1 tablet, 2 token
  std::vector<int> init;
  int write;
  int tablet;
  std::vector<int> answers;  // the boxes' and the wait's answers in turn (1 OK, 2 Cancel)
  int result;
  std::vector<std::string> shown;  // "caption|text" of each box, "wait|prompt" of each wait
};

const char* const not_made = "Ошибка|Внимание! Ключи не созданы!";
const std::string new_key =
    "Создание ключа ДСЧ|Ключ датчика случайных чисел (ДСЧ) не был прочитан с носителя с закрытым ключом ЭП.\n\n"
    "Сейчас будет произведено создание ключа ДСЧ и его запись на носитель с закрытым ключом ЭП.\n\nВводите с "
    "клавиатуры цифры в квадратах, отображаемых в специальном окне, или нажимайте на них левой кнопкой мыши.\n\n"
    "Для продолжения нажмите \"ОК\"";
const std::string written = "ДСЧ инициализирован|Ключ ДСЧ успешно записан на носитель с закрытым ключом ЭП.\n\nНажмите \"ОК\"";

// The error's own words come from CrErrorText, so a change in that table does not break these
// rows; only the number and the sentence around it are fixed here.
std::string error_box(int code) {
  return "Ошибка записи!|Ошибка номер " + std::to_string(code) + " (" + common::CrErrorText(code) +
         ") при попытке записи на носитель с закрытым ключом ЭП.\n\nПовторите позднее";
}

TEST(GeneratorKeyBoxes, StepsShowThisProgramsBoxesInOrder) {
  const std::string flash = "A:\\keys\\prnd.db3|Вставьте флеш–накопитель с закрытым ключом ЭП";
  const std::string escaped =
      "ДСЧ не инициализирован|Генерация ключа ДСЧ прервана пользователем.\n\nДСЧ не инициализирован.\n\nНажмите "
      "\"ОК\" для выхода";
  // To read a row, follow init and answers side by side. In "30: the write fails, OK: 47, then
  // seeded" the first three seedings answer 1, with the flash drive box and the new key box
  // between them; the fourth answers 30, the write fails with 5, OK on its box leads to the box
  // for 47, and OK there seeds again, this time with 0. The code 8 has two meanings: from the
  // seeding it gives the numbered error box, from the write to a tablet the TM1992 box.
  const Case cases[] = {
      {"keyed earlier", 0, {0}, 0, 0, {}, 0, {}},
      {"prnd.db3 beside the key file", 0, {1, 0}, 0, 0, {}, 0, {}},
      {"the flash drive refused", 0, {1, 1}, 0, 0, {2}, 1, {flash, not_made}},
      {"read once the flash drive is in", 0, {1, 1, 0}, 0, 0, {1}, 0, {flash}},
      {"the new key refused", 0, {1, 1, 1}, 0, 0, {1, 2}, 1, {flash, new_key, not_made}},
      {"a new key, 0", 0, {1, 1, 1, 0}, 0, 0, {1, 1}, 0, {flash, new_key}},
      {"Escape in the window", 0, {1, 1, 1, 28}, 0, 0, {1, 1}, 1, {flash, new_key, escaped, not_made}},
      {"12: written beside the key", 0, {1, 1, 1, 12}, 0, 0, {1, 1}, 0, {flash, new_key, written}},
      {"35: the write fails, Cancel", 0, {1, 1, 1, 35}, 5, 0, {1, 1, 2}, 1,
       {flash, new_key, "A:\\keys\\prnd.db3|Ошибка записи на носитель с закрытым ключом ЭП"}},
      {"30: the write fails, OK: 47, then seeded", 0, {1, 1, 1, 30, 0}, 5, 0, {1, 1, 1, 1}, 0,
       {flash, new_key, "A:\\keys\\prnd.db3|Ошибка записи на носитель с закрытым ключом ЭП", error_box(47)}},
      {"47 from the seeding ends seeded", 0, {1, 1, 1, 47, 0}, 0, 0, {1, 1, 1}, 0, {flash, new_key, error_box(47)}},
      {"8 from the seeding is an error", 0, {1, 1, 1, 8, 0}, 0, 0, {1, 1, 1}, 0, {flash, new_key, error_box(8)}},
      {"no tablet: the wait cancelled", 1, {1}, 0, 4, {2}, 1,
       {"wait|Приложите таблетку с закрытым ключом ЭП", not_made}},
      {"a tablet at once: read", 1, {1, 0}, 0, 0, {}, 0, {}},
      {"a TM1992 cannot keep it", 1, {1, 1, 35}, 8, 0, {1, 2}, 1,
       {new_key, "Ключ ДСЧ не записан|Таблетка TM1992 не предназначена для хранения ключа ДСЧ!",
        "Ошибка записи!|Ошибка записи на носитель с закрытым ключом ЭП"}},
      {"token: the write's wait cancelled", 2, {1, 1, 35}, 0, 4, {1, 1, 2}, 1,
       {"wait|Вставьте носитель Fobrix с закрытым ключом ЭП", new_key,
        "wait|Вставьте носитель Fobrix с закрытым ключом ЭП для записи ключа ДСЧ",
        "Ошибка|Внимание! Ключ ДСЧ не записан в Fobrix!"}},
      {"tablet: written after the wait", 1, {1, 1, 30}, 0, 4, {1, 1, 1}, 0,
       {"wait|Приложите таблетку с закрытым ключом ЭП", new_key,
        "wait|Приложите таблетку с закрытым ключом ЭП для записи ключа ДСЧ", written}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init_answers = c.init;
    init_calls = 0;
    write_answer = c.write;
    tablet_answer = c.tablet;
    std::vector<std::string> shown;
    std::size_t next = 0;
    // Replies that run out count as OK, and replies left over are not reported, so a row's length
    // of answers proves nothing by itself.
    auto answer = [&] { return next < c.answers.size() ? c.answers[next++] : 1; };
    platform::set_message_box_hook([&](const platform::MessageBoxCall& call) {
      shown.push_back(call.caption + "|" + call.text);
      // A box with a lone OK button is answered without using up a reply. That is why the row for
      // 12 lists two replies for three boxes.
      return call.buttons == platform::MessageButtons::ok ? 1 : answer();
    });
    contextmenu::CommandState state;
    state.core.cr_init_prnd = &scripted_init_prnd;
    state.core.cr_write_prnd = &scripted_write_prnd;
    state.core.cr_get_tm_number = &scripted_tm_number;
    state.keys.carrier_mode = c.carrier;
    state.keys.signature_key = c.carrier == 0 ? "A:\\keys\\sign.key" : "";
    const int result = contextmenu::InitPrndKey(nullptr, state, 0, [&](const std::string& prompt) {
      shown.push_back("wait|" + prompt);
      return answer() == 1;
    });
    // The hook holds references to this pass's locals, so it has to go before they do. The checks
    // below do not return early, which lets the remaining rows run.
    platform::set_message_box_hook(nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(shown, c.shown);
  }
}

// Follows one state through several calls, so each step builds on the bindings and flags left by
// the step before.
TEST(GeneratorKeyBoxes, UnboundStepsOrNoFileGiveUp) {
  std::vector<std::string> shown;
  platform::set_message_box_hook([&](const platform::MessageBoxCall& call) {
    shown.push_back(call.caption + "|" + call.text);
    return 1;
  });
  contextmenu::CommandState state;
  EXPECT_EQ(contextmenu::InitPrndKey(nullptr, state, 0, nullptr), 1);  // nothing bound
  state.init_flags = 2;  // ... but the context came seeded
  EXPECT_EQ(contextmenu::InitPrndKey(nullptr, state, 0, nullptr), 0);
  state.core.cr_init_prnd = &scripted_init_prnd;
  EXPECT_EQ(contextmenu::InitPrndKey(nullptr, state, 0, nullptr), 0);  // cr_write_prnd alone unbound
  state.init_flags = 0;
  EXPECT_EQ(contextmenu::InitPrndKey(nullptr, state, 0, nullptr), 1);
  state.core.cr_init_prnd = &scripted_init_prnd;
  state.core.cr_write_prnd = &scripted_write_prnd;
  init_answers = {1};
  init_calls = 0;
  EXPECT_EQ(contextmenu::InitPrndKey(nullptr, state, 0, nullptr), 1);  // files, no key path, not keyed
  // init_calls is not reset here: it is already past the end of a one-entry list, so the index is
  // held at 0 and the new answer is read.
  init_answers = {0};
  EXPECT_EQ(contextmenu::InitPrndKey(nullptr, state, 0, nullptr), 0);  // keyed earlier in the process
  platform::set_message_box_hook(nullptr);
  // Three boxes match the three calls expected to answer 1; the calls that answer 0 must stay
  // silent.
  EXPECT_EQ(shown, (std::vector<std::string>{not_made, not_made, not_made}));
  // The file name after the last backslash is replaced and the folder kept; a bare name has no
  // folder to keep.
  EXPECT_EQ(contextmenu::MakePrndPath("C:\\keys\\gk.db3"), "C:\\keys\\prnd.db3");
  EXPECT_EQ(contextmenu::MakePrndPath("gk.db3"), "prnd.db3");
}

}  // namespace
