// The certificate-chain dialog over node lists the test makes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/chain_certif.h"
#include "common/dialog_paths.h"
#include "platform/drives.h"
#include "platform/launcher.h"
#include "testing/fake_dialog_view.h"
#include "testing/test_folder.h"

namespace {

using common::CChainCertif;
using testing_support::FakeDialogView;

// The tests in this file run the settings form, so the controls are looked up by its identifiers.
constexpr int list = common::settings_chain_certif.list;
constexpr int file_edit = common::settings_chain_certif.file_edit;

// One link of the chain handed to the dialog as an opaque pointer. A node does not own its
// successor, so tests build the list from its end or set next afterwards, and the nodes must
// outlive the dialog.
struct Node {
  const char* file = nullptr;
  int status = -1;
  std::string common_name;  // empty: the host writes nothing
  std::string der;          // empty: GetNodeBuffer fails
  Node* next = nullptr;
};

// Answers the dialog's chain callbacks from Node objects. GetNodeBuffer keeps a pointer to this
// object for its call log, so the host must outlive the dialog.
struct Host {
  std::vector<int> buffer_calls;  // the length offered by each GetNodeBuffer call, -1 without a buffer

  common::ChainAccess access(Node* head) {
    common::ChainAccess a;
    a.head = head;
    a.GetNextNode = [](void* n) -> void* { return static_cast<Node*>(n)->next; };
    a.GetNodeFilename = [](void* n) { return static_cast<Node*>(n)->file; };
    a.GetNodeStatus = [](void* n) { return static_cast<Node*>(n)->status; };
    // A call without a buffer stores the needed size in *length; a call with one takes *length as
    // the room offered and sets it to the bytes written. The call is logged before any check, so
    // failing calls are counted too.
    a.GetNodeBuffer = [this](void* n, void* buffer, int* length) {
      const std::string& der = static_cast<Node*>(n)->der;
      buffer_calls.push_back(buffer ? *length : -1);
      if (der.empty()) return 307;
      if (!buffer) {
        *length = static_cast<int>(der.size());
        return 0;
      }
      // Too little room gives a non-zero code and copies nothing.
      if (*length < static_cast<int>(der.size())) return 49;
      std::memcpy(buffer, der.data(), der.size());
      *length = static_cast<int>(der.size());
      return 0;
    };
    a.GetNodeCommonName = [](char* buffer, int* size, void* n) {
      const std::string& name = static_cast<Node*>(n)->common_name;
      if (name.empty()) return;
      // One byte is kept for the zero: a size of 1000 takes at most 999 bytes of the name.
      const std::size_t count = std::min(name.size(), static_cast<std::size_t>(*size - 1));
      std::memcpy(buffer, name.data(), count);
      buffer[count] = '\0';
    };
    a.CrErrorText = [](int code) { return code == -1 ? "не проверен" : "Ошибка подписи"; };
    return a;
  }
};

// Opens the dialog on a chain and keeps everything it uses together. The dialog is declared last
// and so is destroyed first, while the view and the host still exist. The nodes are read through
// pointers, so a test can change one after opening and the dialog will see it.
struct Shown {
  FakeDialogView view;
  Host host;
  std::unique_ptr<CChainCertif> dialog;
  explicit Shown(Node* head) {
    dialog = std::make_unique<CChainCertif>(common::settings_chain_certif, host.access(head));
    view.run(*dialog);
  }
};

TEST(ChainCertif, EntriesTellEachNodesNameAndStatus) {
  // Declared from last to first so that each node can point to the one after it.
  Node third{nullptr, 7, "", "der"};
  Node second{nullptr, -1, "CN=Bank CA", "", &third};
  Node first{"C:\\certs\\user.cer", 0, "Ivanov I.I.", "", &second};
  Shown shown(&first);
  const auto& items = shown.view.controls[list].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], L"Ivanov I.I. - проверен");
  EXPECT_EQ(items[1], L"CN=Bank CA - не проверен, ошибка номер -1");
  // A node without a common name is called by its place in the chain, counted from 1. The error
  // number is added only for a status other than 0.
  EXPECT_EQ(items[2], L"Сертификат 3 - Ошибка подписи, ошибка номер 7");
  // The first entry is selected and its file shown on opening, before any user action.
  EXPECT_EQ(shown.view.selection(list), 0);
  EXPECT_EQ(shown.view.text(file_edit), L"C:\\certs\\user.cer");

  shown.view.choose(list, 2);
  // The missing file name decides this text; that the node has certificate bytes in memory makes
  // no difference to it.
  EXPECT_EQ(shown.view.text(file_edit), L"Сертификат прикреплен к ЭП, находится в том же файле");
  shown.view.choose(list, 0);
  EXPECT_EQ(shown.view.text(file_edit), L"C:\\certs\\user.cer");
}

TEST(ChainCertif, AHeadWithoutAFileNameIsAttachedToTheSignature) {
  Node only{nullptr, 0, "", ""};
  Shown shown(&only);
  EXPECT_EQ(shown.view.text(file_edit), L"Сертификат прикреплен к ЭП, находится в том же файле");
  EXPECT_EQ(shown.view.controls[list].items, std::vector<std::wstring>{L"Сертификат 1 - проверен"});
}

TEST(ChainCertif, NoChainListsOneEntryAndOkSaysNothingIsChosen) {
  Shown shown(nullptr);
  EXPECT_EQ(shown.view.controls[list].items, std::vector<std::wstring>{L"Нет ни одного подходящего сертификата"});
  // The placeholder is selected like a real entry, so a valid selection alone does not mean that
  // there is a certificate to open.
  EXPECT_EQ(shown.view.selection(list), 0);
  EXPECT_EQ(shown.view.text(file_edit), L"нет");
  shown.view.click(common::id_ok);
  ASSERT_EQ(shown.view.boxes.size(), 1u);
  EXPECT_EQ(shown.view.boxes[0].text, L"Не выбран");
  EXPECT_EQ(shown.view.boxes[0].caption, L"Ошибка");
  // OK opens the chosen certificate and does not close the dialog, whether or not there was one to
  // open.
  EXPECT_FALSE(shown.view.ended());
  EXPECT_TRUE(shown.view.programs.empty());
}

TEST(ChainCertif, NothingSelectedSaysSo) {
  Node only{"C:\\a.cer", 0, "", ""};
  Shown shown(&only);
  shown.view.select(list, -1);
  shown.view.click(common::id_ok);
  ASSERT_EQ(shown.view.boxes.size(), 1u);
  EXPECT_EQ(shown.view.boxes[0].text, L"Не выбран");
  // The refusal comes before the cursor is touched; a step that gets further records a change and
  // its undoing, true then false.
  EXPECT_TRUE(shown.view.cursor_changes.empty());
}

TEST(ChainCertif, AnEntryStaysWithinItsBuffer) {
  Node long_name{nullptr, 12, std::string(1200, 'x'), ""};
  Node fits{nullptr, 0, std::string(990, 'y'), "", nullptr};
  long_name.next = &fits;
  Shown shown(&long_name);
  const auto& items = shown.view.controls[list].items;
  // The name alone fills the entry, so its status is lost.
  EXPECT_EQ(items[0], std::wstring(999, L'x'));
  // The limit holds for the whole entry: 990 letters leave 9 places, which take " - провер" and
  // cut the rest of the status.
  EXPECT_EQ(items[1], std::wstring(990, L'y') + L" - провер");
}

// One file name and the way it should be opened. A null folder in a shell case means that nothing
// is opened; in the other cases folder and name are not looked at.
struct OpenCase {
  const char* file;
  bool shell;  // opened with "open", else by the certificate viewer
  const wchar_t* folder;
  const wchar_t* name;
};

TEST(ChainCertif, OnlyAFinalSignatureExtensionGoesToTheShell) {
  const OpenCase cases[] = {
      {"C:\\in\\chain.p7b", true, L"C:\\in", L"chain.p7b"},
      {"C:\\in\\SIGNED.P7S", true, L"C:\\in", L"SIGNED.P7S"},
      {"chain.p7b", true, nullptr, nullptr},  // no folder: not opened at all
      {"C:\\in\\x.p7s.exe", false, nullptr, nullptr},
      {"C:\\in\\user.cer", false, nullptr, nullptr},
  };
  for (const OpenCase& c : cases) {
    Node node{c.file, 0, "", ""};
    Shown shown(&node);
    shown.view.click(common::id_ok);
    // Widening character by character is enough here because the names in the table are plain
    // ASCII.
    const std::wstring path(c.file, c.file + std::strlen(c.file));
    EXPECT_EQ(shown.view.text(file_edit), path) << c.file;
    EXPECT_FALSE(shown.view.ended());
    if (c.shell) {
      EXPECT_TRUE(shown.view.programs.empty()) << c.file;
      if (c.folder) {
        ASSERT_EQ(shown.view.opened.size(), 1u) << c.file;
        // The path is split at its last backslash, which belongs to neither part.
        EXPECT_EQ(shown.view.opened[0].folder, c.folder);
        EXPECT_EQ(shown.view.opened[0].file, c.name);
      } else {
        EXPECT_TRUE(shown.view.opened.empty()) << c.file;
      }
    } else {
      EXPECT_TRUE(shown.view.opened.empty()) << c.file;
      ASSERT_EQ(shown.view.programs.size(), 1u) << c.file;
      EXPECT_EQ(shown.view.programs[0].program, platform::system_program(L"rundll32.exe"));
      // The path is an argument of its own, apart from the DLL's entry point.
      EXPECT_EQ(shown.view.programs[0].arguments,
                (std::vector<std::wstring>{L"CRYPTEXT.dll,CryptExtOpenCER", path}));
    }
    // The cursor is restored in every case, even for the bare name that opens nothing.
    EXPECT_EQ(shown.view.cursor_changes, (std::vector<bool>{true, false})) << c.file;
  }
}

// Points the temporary folder at one made for the test, so certificates written by the dialog stay
// out of the user's own. temp_path() gives the path under which the tests expect to find them.
class ChainCertifTemp : public ::testing::Test {
 protected:
  testing_support::TestFolder folder{"chain"};
  testing_support::EnvironmentScope environment;
  void SetUp() override { environment.set_temp(folder.path()); }
  std::wstring temp_path() {
    std::wstring path;
    EXPECT_TRUE(common::MakePrivateTempPath(path, L"tempcert.cer"));
    return path;
  }
};

// A path the helpers made ('\\' separating on every system) as the file
// system takes it.
std::filesystem::path native(const std::wstring& path) {
#ifdef _WIN32
  return path;
#else
  return platform::native_path(path);
#endif
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty bytes also
// proves that the file exists.
std::string file_bytes(const std::wstring& path) {
  std::ifstream in(native(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ChainCertifTemp, AMemoryOnlyCertificateIsWrittenAfterTheSizeQueryAndOpened) {
  Node first{"C:\\a.cer", 0, "", ""};
  // The length is given because the bytes contain zeros; built from the bare literal, the string
  // would stop after three bytes.
  Node memory{nullptr, 0, "", std::string("\x30\x82\x01\x00\x00\xff", 6)};
  first.next = &memory;
  Shown shown(&first);
  shown.view.select(list, 1);
  shown.view.notify(list, common::Notice::double_clicked);
  const std::wstring path = temp_path();
  // The first call asks for the size without a buffer, the second offers 16 bytes for a
  // certificate of 6, so the length set by that call must decide how much is written. The node
  // with a file name causes no call.
  EXPECT_EQ(shown.host.buffer_calls, (std::vector<int>{-1, 16}));
  EXPECT_EQ(file_bytes(path), memory.der);
  EXPECT_EQ(shown.view.text(file_edit), path);
  ASSERT_EQ(shown.view.programs.size(), 1u);
  EXPECT_EQ(shown.view.programs[0].arguments.back(), path);

  // Opened again: the old file is replaced, not written through.
  memory.der = "\x30\x03";
  shown.view.click(common::id_ok);
  EXPECT_EQ(file_bytes(path), "\x30\x03");
}

TEST_F(ChainCertifTemp, AFailingBufferEndsTheStepSilently) {
  Node memory{nullptr, 0, "", ""};
  Shown shown(&memory);
  shown.view.click(common::id_ok);
  // After the failed size query there is no second call and, as checked below, no message and no
  // file.
  EXPECT_EQ(shown.host.buffer_calls, std::vector<int>{-1});
  EXPECT_TRUE(shown.view.boxes.empty());
  EXPECT_TRUE(shown.view.programs.empty());
  EXPECT_FALSE(std::filesystem::exists(native(temp_path())));
  EXPECT_EQ(shown.view.cursor_changes, (std::vector<bool>{true, false}));
}

TEST_F(ChainCertifTemp, ATempPathTooLongIsRefusedWithAMessage) {
  // The folder need not exist: the length of its name alone has to make the helper refuse the
  // path.
  environment.set_temp(folder.path() / std::string(520, 't'));
  Node memory{nullptr, 0, "", "der"};
  Shown shown(&memory);
  shown.view.click(common::id_ok);
  ASSERT_EQ(shown.view.boxes.size(), 1u);
  EXPECT_EQ(shown.view.boxes[0].text, L"Ошибка создания временного файла");
  EXPECT_EQ(shown.view.boxes[0].caption, L"Ошибка");
  EXPECT_TRUE(shown.view.programs.empty());
  // The path is settled before the certificate is asked for, so a refusal leaves the chain's
  // buffer callback uncalled.
  EXPECT_TRUE(shown.host.buffer_calls.empty());
}

#ifndef _WIN32
TEST_F(ChainCertifTemp, ALinkPlantedInTheTempFolderIsNeverWrittenThrough) {
  // The path is asked for first because the link can only be planted once the private folder
  // exists.
  const std::wstring path = temp_path();
  const std::filesystem::path victim = folder / "victim";
  std::ofstream(victim) << "keep";
  std::filesystem::create_symlink(victim, native(path));
  Node memory{nullptr, 0, "", "der"};
  Shown shown(&memory);
  shown.view.click(common::id_ok);
  EXPECT_EQ(file_bytes(victim.wstring()), "keep");
  EXPECT_EQ(file_bytes(path), "der");
  // Reading the path follows links, so the bytes alone would not show that the link was replaced
  // by a regular file.
  EXPECT_FALSE(std::filesystem::is_symlink(native(path)));
}

TEST_F(ChainCertifTemp, APrivateFolderThatIsALinkIsRefused) {
  const std::filesystem::path elsewhere = folder / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  // The name must be the one the helper builds for the current user, or the helper would not meet
  // this link. It is planted before the first call, so the helper finds it instead of a folder of
  // its own.
  std::filesystem::create_directory_symlink(elsewhere, folder / ("zarn-" + std::to_string(geteuid())));
  std::wstring path;
  EXPECT_FALSE(common::MakePrivateTempPath(path, L"tempcert.cer"));
  Node memory{nullptr, 0, "", "der"};
  Shown shown(&memory);
  shown.view.click(common::id_ok);
  ASSERT_EQ(shown.view.boxes.size(), 1u);
  // Refusing the path is not enough: nothing may have been written through the link into the
  // folder behind it.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}
#endif

}  // namespace
