// The generator key's steps talk through the prompter a program hands in,
// with the program's texts: a recording prompter and a scripted core show
// which texts come in which order and what the user's answers do.
#include "operations/keys/generator_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The answers of cr_init_prnd in order (the last repeats), and of
// cr_write_prnd and cr_get_tm_number.
std::vector<int> init_answers;
// The scripted functions are plain function pointers without state of their own, so their answers
// and this counter are globals that each case must set again before it runs.
std::size_t init_calls = 0;
int write_answer = 0;
int tablet_answer = 0;

cr_result scripted_init_prnd(cr_handle, const char*, int) {
  // The index stops at the last entry: with {1, 1, 28} the first two calls get 1 and every later
  // one 28. The list must hold at least one answer, as size() - 1 wraps on an empty one.
  const int answer = init_answers[init_calls < init_answers.size() ? init_calls : init_answers.size() - 1];
  ++init_calls;
  return answer;
}
cr_result scripted_write_prnd(cr_handle, const char*) { return write_answer; }
cr_result scripted_tm_number(cr_handle, void*, int*) { return tablet_answer; }

class RecordingPrompter : public operations::Prompter {
 public:
  explicit RecordingPrompter(std::vector<bool> answers) : answers_(std::move(answers)) {}
  void tell(const std::string& text) override { shown.push_back("tell:" + text); }
  bool confirm(const std::string& text) override {
    shown.push_back("confirm:" + text);
    // Past the end of the script the user agrees, so a case lists answers only up to the last one
    // that matters. An empty list means yes to everything.
    const bool answer = next_ < answers_.size() ? answers_[next_] : true;
    ++next_;
    return answer;
  }
  bool ask_secret(const std::string& text, int, operations::SecretText&) override {
    shown.push_back("secret:" + text);
    return false;
  }
  std::vector<std::string> shown;

 private:
  std::vector<bool> answers_;
  std::size_t next_ = 0;
};

// The texts are filled by position, so their order must follow the members of the struct. Each
// differs from the others, which lets the recorded list show exactly which one was used.
operations::GeneratorKeyTexts texts() {
  return {"MAIN",           "SIGN",      "tablet {}",          "token {}",
          "ask({})",        "read {}",   "flash {}",           "flash read {}",
          "new {} {}",      "cancelled", "tablet to write {}", "token to write {}",
          "go on({})",      "tm1992",    "written {}",         "write failed {}",
          "error {} {} {}", "given up"};
}

binding::CoreTable scripted_core() {
  binding::CoreTable core;
  core.cr_init_prnd = &scripted_init_prnd;
  core.cr_write_prnd = &scripted_write_prnd;
  core.cr_get_tm_number = &scripted_tm_number;
  return core;
}

TEST(GeneratorKey, TheStepsTalkThroughTheProgramsPrompter) {
  struct Case {
    const char* what;
    std::vector<int> init;
    int write;
    int tablet;
    int carrier;
    std::string key_path;
    std::vector<bool> answers;
    int result;
    std::vector<std::string> shown;
  };
  // Carrier 0 goes by the key's path, 1 is the tablet and 2 the token. Texts can nest: for the
  // silent token, "token {}" becomes "token SIGN", which then fills "ask({})" to give "ask(token
  // SIGN)". In the refused flash drive case the one scripted false goes to the flash question, and
  // "given up" gets the default yes.
  const Case cases[] = {
      {"a key that exists", {0}, 0, 0, 0, "A:\\sign.key", {}, 0, {}},
      {"read from the flash drive once it is in",
       {1, 1, 0},
       0,
       0,
       0,
       "A:\\sign.key",
       {true},
       0,
       {"confirm:flash SIGN", "tell:flash read SIGN"}},
      {"a flash drive refused", {1, 1}, 0, 0, 0, "A:\\gk.db3", {false}, 1, {"confirm:flash MAIN", "confirm:given up"}},
      {"a tablet that answers: a new key, cancelled",
       {1, 1, 28},
       0,
       0,
       1,
       "",
       {},
       1,
       {"tell:new SIGN SIGN", "tell:cancelled", "confirm:given up"}},
      {"a silent token: asked for, then a new key written",
       {1, 1, 35},
       0,
       30,
       2,
       "",
       {true, true, true},
       0,
       {"confirm:ask(token SIGN)", "tell:new SIGN SIGN", "tell:token to write SIGN",
        "confirm:go on(token to write SIGN)", "confirm:written SIGN"}},
      {"a TM1992 cannot keep it",
       {1, 1, 8},
       8,
       0,
       1,
       "",
       {false},
       1,
       {"tell:new SIGN SIGN", "tell:tablet to write SIGN", "tell:tm1992", "confirm:write failed SIGN",
        "confirm:given up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    init_answers = c.init;
    init_calls = 0;
    write_answer = c.write;
    tablet_answer = c.tablet;
    RecordingPrompter prompter(c.answers);
    // The label follows from the path: "A:\\gk.db3" holds "gk" and gives MAIN, while
    // "A:\\sign.key" and the empty path give SIGN.
    const bool main_key = c.key_path.find("gk") != std::string::npos;
    EXPECT_EQ(operations::init_prnd_key(scripted_core(), 1, prompter, texts(), main_key, c.carrier, c.key_path),
              c.result);
    // The whole list is compared, so an extra, missing or reordered text fails the case even when
    // the result is right.
    EXPECT_EQ(prompter.shown, c.shown);
  }
}

TEST(GeneratorKey, TextsFillInOrder) {
  EXPECT_EQ(operations::fill_text("{} and {}", {"a", "b"}), "a and b");
  // Each value takes the next free {}. Places left without a value stay as they are, and values
  // left without a place are dropped.
  EXPECT_EQ(operations::fill_text("{} {} {}", {"only"}), "only {} {}");
  EXPECT_EQ(operations::fill_text("none", {"x"}), "none");
  // Only the part after the last backslash is replaced; a bare file name has no folder to keep.
  EXPECT_EQ(operations::prnd_path_beside("A:\\keys\\sign.key"), "A:\\keys\\prnd.db3");
  EXPECT_EQ(operations::prnd_path_beside("sign.key"), "prnd.db3");
}

}  // namespace
