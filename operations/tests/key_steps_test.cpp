// The main key, the signature key, the carrier's wait and the stored
// control value, over a scripted core and a recording prompter: each step
// ends with its result (never the process), says what it says through the
// prompter in order, and leaves no context or key open when it fails.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "operations/keys/main_key.h"
#include "operations/keys/sign_key_loading.h"
#include "operations/keys/stored_control_value.h"
#include "operations/keys/tablet_wait.h"

namespace {

using operations::KeyEnd;

// The code and the context are separate because a call can report an error and still hand out a
// context, as {24, true} does; such a context has to be closed too.
struct InitAnswer {
  int code;
  bool context;
};

// The scripted core's answers (the last of each list repeats) and what it
// counted.
struct Script {
  // The defaults describe a run where everything succeeds at once, so a case overrides only what
  // it is about.
  std::vector<InitAnswer> init = {{0, true}};
  int flags = CR_INIT_FLAG_MAIN_KEY;
  std::vector<int> tablet = {0};
  unsigned char family = 4;
  std::vector<int> load = {0};
  std::vector<int> prnd = {0};
  int getid = 0;
  int read_tm = 0;
  std::size_t init_calls = 0, tablet_calls = 0, load_calls = 0, prnd_calls = 0;
  int contexts_open = 0, keys_open = 0;
};
// Shared by all the scripted functions below. Every test assigns a fresh Script{} first, or the
// counters and answers of the case before would leak into it.
Script script;

template <typename T>
T next_of(const std::vector<T>& answers, std::size_t& calls) {
  // The counter goes on rising after the answers run out, so it also tells how often the function
  // was called: one answer {5} can serve 17 calls and leave 17 in the counter. An empty list is
  // not allowed.
  const T answer = answers[calls < answers.size() ? calls : answers.size() - 1];
  ++calls;
  return answer;
}

cr_result init(int, const char*, const char*, const char*, char*, int*, int* flags, cr_handle* context) {
  // The flags are written whatever the code is. The context is 7 or 0, and only a nonzero one
  // counts as open, independent of the returned code.
  const InitAnswer answer = next_of(script.init, script.init_calls);
  *flags = script.flags;
  *context = answer.context ? 7 : 0;
  if (answer.context) ++script.contexts_open;
  return answer.code;
}
cr_result uninit(cr_handle) {
  // The handle is not looked at, only counted: a context left open leaves the count above zero,
  // and one closed twice takes it below, so both show in the final comparison.
  --script.contexts_open;
  return 0;
}
cr_result tm_number(cr_handle, void* buffer, int*) {
  // The family goes into the first byte even when the answer is an error, so the code under test
  // has to go by the returned code and not by the buffer.
  static_cast<unsigned char*>(buffer)[0] = script.family;
  return next_of(script.tablet, script.tablet_calls);
}
cr_result load_elgkey(cr_handle, const char*, int, const char*, int, void*, int*, char*, int*, cr_handle* key) {
  const int answer = next_of(script.load, script.load_calls);
  // Only a successful load hands out a key and counts it; on failure the caller's handle keeps the
  // value it had.
  if (answer == 0) {
    *key = 9;
    ++script.keys_open;
  }
  return answer;
}
cr_result elgkey_close(cr_handle, cr_handle) {
  --script.keys_open;
  return 0;
}
cr_result elgkey_getid(cr_handle, cr_handle, char* buffer, int* size) {
  // The identifier is written even when the call is scripted to fail, so a caller that ignored the
  // code would show up with a signer_id of "ID42". strncpy fills the rest of the buffer with
  // zeros.
  std::strncpy(buffer, "ID42", static_cast<std::size_t>(*size));
  return script.getid;
}
cr_result init_prnd(cr_handle, const char*, int) { return next_of(script.prnd, script.prnd_calls); }
cr_result read_tm(void* buffer, int* size) {
  std::memset(buffer, 0x5A, static_cast<std::size_t>(*size));
  return script.read_tm;
}

// Only the calls these steps are expected to make are set; a step that starts using another core
// function needs a scripted one here as well.
binding::CoreTable scripted_core() {
  binding::CoreTable core;
  core.cr_init = &init;
  core.cr_uninit = &uninit;
  core.cr_get_tm_number = &tm_number;
  core.cr_load_elgkey = &load_elgkey;
  core.cr_elgkey_close = &elgkey_close;
  core.cr_elgkey_getid = &elgkey_getid;
  core.cr_init_prnd = &init_prnd;
  core.cr_read_tm = &read_tm;
  return core;
}

// Records every text in order; answers from scripts (true when a script
// runs out, no cancel).
class RecordingPrompter : public operations::Prompter {
 public:
  void tell(const std::string& text) override { shown.push_back(text); }
  bool confirm(const std::string& text) override {
    shown.push_back("confirm:" + text);
    return next(confirms, true);
  }
  bool ask_secret(const std::string& text, int, operations::SecretText& answer) override {
    shown.push_back("secret:" + text);
    // The answer is filled before the script decides, so a cancelled prompt leaves text behind too
    // and the return value alone tells the two apart.
    answer.text() = "pw";
    return next(secrets, true);
  }
  bool await_medium(const std::string& text) override {
    shown.push_back("medium:" + text);
    return next(media, true);
  }
  // The default is false here, unlike the other answers, as a wait would otherwise stop at its
  // first check. With {false, true} the first check lets the wait go on and the second ends it.
  bool cancel_requested() override { return next(cancels, false); }
  // Counts without sleeping, so the waiting loops run at full speed and a test can check how many
  // rounds they took.
  void pause(unsigned) override { ++pauses; }
  void log(const std::string& text) override { shown.push_back("log:" + text); }

  std::vector<bool> confirms, secrets, media, cancels;
  std::vector<std::string> shown;
  int pauses = 0;

 private:
  static bool next(std::vector<bool>& answers, bool otherwise) {
    if (answers.empty()) return otherwise;
    // The type must be bool and not auto: front() of a vector<bool> returns a proxy into the
    // vector, which the erase below would shift or invalidate.
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// Filled by position, with an inner pair of braces for the two texts of the nested struct; a new
// member in the middle would silently move every text after it.
operations::MainKeyTexts main_texts() {
  return {{"missing {} {}", "not removable {}"},
          "attach",
          "wait cancelled",
          "attach with password",
          "unreadable",
          "answered",
          "insert with password",
          "wrong",
          "load failed {}",
          "tablet driver",
          "token driver",
          "init failed {}"};
}

TEST(MainKey, OpeningEndsWithItsResultAndLeavesNothingOpenOnFailure) {
  struct Case {
    const char* what;
    int carrier;
    bool on_carrier;
    bool with_main_key;
    std::vector<InitAnswer> init;
    int flags;
    std::vector<bool> cancels, secrets;
    KeyEnd end;
    int code;
    std::vector<std::string> shown;
  };
  // The flags say what the scripted init has set up. Leaving out one of the bits plays a missing
  // tablet driver or a context without the main key.
  const int tm = CR_INIT_FLAG_TOUCH_MEMORY, main = CR_INIT_FLAG_MAIN_KEY;
  // Code 30 means keep waiting for the tablet, 24 asks for its password and 23 for that of files.
  // With {24, true} every attempt opens a context, so each must be closed before the next or the
  // count stays above zero. A missing driver bit ends in 29 although init itself gave 0, and a
  // context without the main key fails with code 0, so success must be read from the end and not
  // from the code.
  const Case cases[] = {
      {"the first wait for the tablet, stopped", 1, true, true, {{30, false}}, tm | main, {false, true}, {},
       KeyEnd::cancelled, 0, {"attach", "wait cancelled"}},
      {"a tablet that answers after a wait", 1, true, true, {{30, false}, {0, true}}, tm | main, {}, {},
       KeyEnd::done, 0, {"attach", "answered"}},
      {"a tablet asking for its password, three wrong", 1, true, true, {{24, true}}, tm | main, {}, {},
       KeyEnd::failed, 24,
       {"attach", "answered", "secret:attach with password", "answered", "secret:attach with password", "answered",
        "secret:attach with password", "answered"}},
      {"files: three wrong passwords", 0, true, true, {{23, false}}, main, {}, {}, KeyEnd::failed, 23,
       {"secret:insert with password", "wrong", "secret:insert with password", "wrong",
        "secret:insert with password", "wrong"}},
      {"files: the password prompt cancelled", 0, true, true, {{23, false}}, main, {}, {false}, KeyEnd::cancelled, 0,
       {"secret:insert with password"}},
      {"the tablet's driver bit missing", 1, true, true, {{0, true}}, main, {}, {}, KeyEnd::no_driver, 29,
       {"attach", "answered", "tablet driver"}},
      {"the token's driver bit missing", 2, false, false, {{0, true}}, main, {}, {}, KeyEnd::no_driver, 29,
       {"token driver"}},
      {"a context without the main key", 1, true, true, {{0, true}}, tm, {}, {}, KeyEnd::failed, 0,
       {"attach", "answered", "load failed 0"}},
      {"no driver and no context", 1, false, false, {{29, false}}, 0, {}, {}, KeyEnd::no_driver, 29,
       {"tablet driver"}},
      {"no context", 0, false, false, {{5, false}}, 0, {}, {}, KeyEnd::failed, 5, {"init failed 5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = Script{};
    script.init = c.init;
    script.flags = c.flags;
    RecordingPrompter prompter;
    prompter.cancels = c.cancels;
    prompter.secrets = c.secrets;
    operations::MainKeyPlace place;
    place.carrier = c.carrier;
    place.on_carrier = c.on_carrier;
    cr_handle context = 0;
    const operations::KeyResult result =
        operations::open_context(scripted_core(), prompter, place, main_texts(), c.with_main_key, &context);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.code, c.code);
    EXPECT_EQ(prompter.shown, c.shown);
    // Success leaves exactly one context, now the caller's to close; every other end leaves none,
    // and the handle goes back as 0 even where init had given one.
    EXPECT_EQ(script.contexts_open, result.done() ? 1 : 0);
    EXPECT_EQ(context, result.done() ? 7 : 0);
  }
}

// Set by member name, so texts not named here stay empty and are recorded as empty strings if a
// step uses them.
operations::SignKeyTexts sign_texts() {
  operations::SignKeyTexts texts;
  texts.wait = {"wait cancelled", "driver {}", "attached"};
  texts.generator.main_key_label = "MAIN";
  texts.generator.sign_key_label = "SIGN";
  texts.generator.making_new_key = "new {}";
  texts.generator.cancelled = "generator cancelled";
  texts.generator.given_up = "given up";
  texts.attach_tablet = "attach";
  texts.attempt_end = "end";
  texts.log_tablet_unreadable = "tablet unreadable";
  texts.tablet_unreadable = "unreadable";
  texts.key_load_error = "load error {}";
  texts.log_generator_failed = "generator failed";
  texts.generator_failed = "no generator";
  return texts;
}

TEST(SignKeyLoading, TheTabletsKeyEndsWithItsResultAndNoKeyLeftOpen) {
  struct Case {
    const char* what;
    std::vector<int> tablet, load, prnd;
    int getid;
    std::vector<bool> cancels;
    KeyEnd end;
    int code;
    std::vector<std::string> shown;  // the last texts
  };
  // {30, 0} waits one round and then finds the tablet; 7 is neither ready nor absent and ends the
  // wait as "driver 7". For "no identifier" the load succeeds and opens a key before the
  // identifier fails with 3, so that key has to be closed again. The generator's refusal carries
  // code 0, which again makes the end the only sign of failure.
  const Case cases[] = {
      {"loaded", {30, 0}, {0}, {0}, 0, {}, KeyEnd::done, 0, {"attach", "attached", "end"}},
      {"the wait stopped", {30}, {0}, {0}, 0, {false, true}, KeyEnd::cancelled, 0, {"attach", "wait cancelled"}},
      {"a driver fault", {7}, {0}, {0}, 0, {}, KeyEnd::failed, 7, {"attach", "driver 7"}},
      {"17 attempts spent", {0}, {5}, {0}, 0, {}, KeyEnd::failed, 5,
       {"attached", "end", "log:tablet unreadable", "unreadable"}},
      {"the generator's new key cancelled", {0}, {0}, {1, 1, 28}, 0, {}, KeyEnd::refused, 0,
       {"confirm:given up", "log:generator failed", "no generator"}},
      {"no identifier", {0}, {0}, {0}, 3, {}, KeyEnd::failed, 3, {"end", "load error 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = Script{};
    script.tablet = c.tablet;
    script.load = c.load;
    script.prnd = c.prnd;
    script.getid = c.getid;
    RecordingPrompter prompter;
    prompter.cancels = c.cancels;
    // Only the first question is refused and later ones get the default yes. In the generator's
    // case that first question is "given up".
    prompter.confirms = {false};
    operations::SignKeyPlace place;
    place.carrier = 1;
    operations::SignKey loaded;
    const operations::KeyResult result = operations::load_sign_key(scripted_core(), operations::Asn1Table{}, 7,
                                                                   prompter, place, sign_texts(), loaded);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.code, c.code);
    // This has to stop the test, as the subtraction below would reach before the start of a
    // shorter list.
    ASSERT_GE(prompter.shown.size(), c.shown.size());
    EXPECT_EQ(std::vector<std::string>(prompter.shown.end() - static_cast<std::ptrdiff_t>(c.shown.size()),
                                       prompter.shown.end()),
              c.shown);
    EXPECT_EQ(script.keys_open, result.done() ? 1 : 0);
    EXPECT_EQ(loaded.key, result.done() ? 9 : 0);
    EXPECT_EQ(loaded.signer_id, result.done() ? "ID42" : "");
  }
  // The script is reset for each case, so this sees only the last one: a failed identifier does
  // not cause the key to be loaded again.
  EXPECT_EQ(script.load_calls, 1u);
}

TEST(SignKeyLoading, SeventeenAttemptsBeforeTheTabletIsGivenUp) {
  script = Script{};
  // The single answer repeats, so every load fails with 5 and only the limit on attempts can end
  // the loop. The tablet itself answers 0 at once and nobody cancels.
  script.load = {5};
  RecordingPrompter prompter;
  operations::SignKeyPlace place;
  place.carrier = 1;
  operations::SignKey loaded;
  EXPECT_EQ(operations::load_sign_key(scripted_core(), operations::Asn1Table{}, 7, prompter, place, sign_texts(),
                                      loaded)
                .code,
            5);
  EXPECT_EQ(script.load_calls, 17u);
}

TEST(TabletWait, AnUnreadableCarrierIsWaitedForOnlyWhenAsked) {
  for (const bool unreadable_waits : {false, true}) {
    script = Script{};
    // Code 30 is waited out in either mode. Without the flag, 31 is returned after one pause; with
    // it, 31 costs a second pause and the third poll gives 0.
    script.tablet = {30, 31, 0};
    RecordingPrompter prompter;
    unsigned char number[8];
    EXPECT_EQ(operations::poll_carrier(scripted_core(), 7, prompter, number, sizeof number, unreadable_waits),
              unreadable_waits ? 0 : 31);
    EXPECT_EQ(prompter.pauses, unreadable_waits ? 2 : 1);
  }
}

// The log texts begin with "log" themselves and the prompter adds "log:", hence entries such as
// "log:log open failed" in the expected lists.
operations::StoredValueTexts stored_texts() {
  return {"insert", "open failed", "log open failed", "read failed", "log read failed {}", "attach", "over",
          "family {}", "log family {}", "tablet failed", "log tablet failed"};
}

TEST(StoredControlValue, ReadFromTheCarrierOrTheDiskette) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "zarn-stored-control-value";
  fs::create_directories(folder);
  const std::string good = (folder / "good.adm").string(), short_file = (folder / "short.adm").string();
  // One file holds a whole value of 32 bytes, the other stops after 10, so it opens but cannot
  // fill the value.
  std::ofstream(good, std::ios::binary) << std::string(32, 'V');
  std::ofstream(short_file, std::ios::binary) << std::string(10, 'V');
  struct Case {
    const char* what;
    int carrier;
    unsigned char family;
    int read_tm;
    std::string path;
    std::vector<bool> media;
    operations::StoredValueEnd end;
    unsigned char value;
    std::vector<std::string> shown;
  };
  using End = operations::StoredValueEnd;
  // This file is never created, so opening it fails both before and after the user is asked to
  // insert the medium.
  const std::string none = (folder / "none.adm").string();
  // Family 0x8C, which is 140, is accepted from the token but refused from the tablet, even though
  // the scripted read would succeed. Refusing the medium gives not_read without a further text,
  // while agreeing leads to a second try that ends in file_unreadable.
  const Case cases[] = {
      {"a tablet", 1, 12, 0, "", {}, End::read, 0x5A, {"attach", "over"}},
      {"the token's own family", 2, 0x8C, 0, "", {}, End::read, 0x5A, {"attach", "over"}},
      {"a tablet of another family", 1, 0x8C, 0, "", {}, End::not_read, 0, {"attach", "over", "family 140",
                                                                           "log:log family 140"}},
      {"a tablet that does not read", 1, 4, 3, "", {}, End::not_read, 0,
       {"attach", "over", "tablet failed", "log:log tablet failed"}},
      {"the file", 0, 0, 0, good, {}, End::read, 'V', {}},
      {"a short file", 0, 0, 0, short_file, {}, End::file_unreadable, 0, {"read failed", "log:log read failed HASH"}},
      {"no file, the ask cancelled", 0, 0, 0, none, {false}, End::not_read, 0, {"medium:insert"}},
      {"no file after the ask", 0, 0, 0, none, {true}, End::file_unreadable, 0,
       {"medium:insert", "open failed", "log:log open failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = Script{};
    script.family = c.family;
    script.read_tm = c.read_tm;
    RecordingPrompter prompter;
    prompter.media = c.media;
    unsigned char value[operations::control_value_size] = {};
    EXPECT_EQ(operations::read_stored_control_value(scripted_core(), 7, prompter, stored_texts(), c.carrier, c.path,
                                                    "HASH", value),
              c.end);
    // Byte 31 is the last one, so a match shows that the value was filled to its end. After a
    // failure the contents are not checked.
    if (c.end == End::read) {
      EXPECT_EQ(value[31], c.value);
    }
    EXPECT_EQ(prompter.shown, c.shown);
  }
  // The checks in the loop are EXPECTs, which go on after a failure, so the folder is removed even
  // when a case fails.
  fs::remove_all(folder);
}

}  // namespace
