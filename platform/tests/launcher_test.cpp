// Argument lists quoted for Windows command lines, the scripted message
// boxes with Cancel, and the private folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_system.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "testing/test_folder.h"

namespace {

TEST(Launcher, EachArgumentReadsBackAsItIs) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"C:\\Program Files\\a.cer", L"\"C:\\Program Files\\a.cer\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"C:\\dir with blank\\", L"\"C:\\dir with blank\\\\\""},
      {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(platform::quote_argument(argument), quoted) << quoted;
  EXPECT_EQ(platform::command_line_of(L"C:\\windows\\system32\\rundll32.exe",
                                      {L"CRYPTEXT.dll,CryptExtOpenCER", L"C:\\a b\\x.cer"}),
            L"C:\\windows\\system32\\rundll32.exe CRYPTEXT.dll,CryptExtOpenCER \"C:\\a b\\x.cer\"");
}

TEST(ScriptedMessageBox, YesNoCancelTakesItsLetters) {
  testing_support::TestFolder folder("boxes");
  testing_support::EnvironmentScope environment;
  environment.set("ZARN_MESSAGE_BOX_LOG", (folder / "boxes.log").wstring());
  environment.set("ZARN_MESSAGE_BOX_ANSWERS", L"cnyc");
  platform::MessageBoxCall call;
  call.text = "Сохранить изменения?";
  call.caption = "Вопрос";
  call.icon = platform::MessageIcon::question;
  call.buttons = platform::MessageButtons::yes_no_cancel;
  EXPECT_EQ(platform::message_box(call), platform::answer_cancel);
  EXPECT_EQ(platform::message_box(call), platform::answer_no);
  EXPECT_EQ(platform::message_box(call), platform::answer_yes);
  call.buttons = platform::MessageButtons::yes_no;  // no Cancel to give
  EXPECT_EQ(platform::message_box(call), platform::answer_yes);
  EXPECT_EQ(platform::message_box(call), platform::answer_yes);  // past the letters
  std::ifstream log(folder / "boxes.log");
  std::string line;
  std::getline(log, line);
  EXPECT_EQ(line, "Вопрос\tquestion\tСохранить изменения?");
}

TEST(PrivateFolder, MadeOnceAndKept) {
  testing_support::TestFolder folder("private");
  const std::wstring path = (folder / "mine").wstring();
  EXPECT_TRUE(platform::make_private_folder(path));
  EXPECT_TRUE(platform::make_private_folder(path));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "mine"));
#ifndef _WIN32
  std::filesystem::permissions(folder / "mine", std::filesystem::perms::others_read, std::filesystem::perm_options::add);
  EXPECT_FALSE(platform::make_private_folder(path));
  std::filesystem::create_directory_symlink(folder / "mine", folder / "link");
  EXPECT_FALSE(platform::make_private_folder((folder / "link").wstring()));
#endif
  std::ofstream(folder / "file") << "x";
  EXPECT_FALSE(platform::make_private_folder((folder / "file").wstring()));
}

}  // namespace
