// The stamps through IDispatch under Wine: with no Office registered the
// boxes come for real; with the test's automation server registered under
// Office's programmatic identifiers (in the multithreaded apartment, so
// that every call crosses COM's marshalling from this single-threaded one)
// the transcript it records equals the one the recording application makes
// directly, every object is released, and a failing call ends the stamp
// with the server's text.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../../common/tests/message_box_recorder.h"
#include "platform/library.h"
#include "recording_automation.h"
#include "shell/propsheet/office/stamp_replay.h"
#include "shell/propsheet/win/dispatch_driver.h"

namespace propsheet_test {
namespace {

// Each pair links a programmatic identifier to its class identifier. Registering and unregistering
// both walk this table, so a new entry is set up and cleaned away without touching either
// function.
const struct {
  const wchar_t* program_id;
  const wchar_t* clsid;
} server_classes[] = {{L"Excel.Application", L"{6A3D8E41-2B7C-4F0A-9C55-1E2D3F405161}"},
                      {L"Word.Application", L"{6A3D8E41-2B7C-4F0A-9C55-1E2D3F405162}"}};

// Writes one string under HKEY_CLASSES_ROOT, creating missing parent keys on the way; a null
// `name` writes the key's default value. The ASSERT returns from this helper alone, so after a
// failure the caller still goes on to its next key.
void set_text(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, &handle, nullptr),
            ERROR_SUCCESS);
  // REG_SZ data is sized in bytes with the ending null included: L"Free" is (4 + 1) * 2 = 10 bytes
  // with Windows' two-byte wchar_t.
  RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

std::wstring server_path() { return platform::program_directory() + L"zarn_test_automation.dll"; }

// Deletion results are ignored, so this may run when nothing is registered. TearDown relies on
// that after a test that registered nothing.
void unregister_server() {
  for (const auto& entry : server_classes) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, entry.program_id);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + entry.clsid).c_str());
  }
}

// COM goes from the programmatic identifier through its CLSID subkey to InprocServer32, whose
// default value is the DLL's path. Both classes name the same DLL.
void register_server() {
  for (const auto& entry : server_classes) {
    set_text(entry.program_id, nullptr, entry.program_id);
    set_text(std::wstring(entry.program_id) + L"\\CLSID", nullptr, entry.clsid);
    const std::wstring server = std::wstring(L"CLSID\\") + entry.clsid + L"\\InprocServer32";
    set_text(server, nullptr, server_path());
    // "Free" places the objects in the multithreaded apartment, so a single-threaded caller
    // reaches them through a proxy. With "Both" the calls would stay on the caller's thread and
    // the thread check in the transcript test would fail.
    set_text(server, L"ThreadingModel", L"Free");
  }
}

using Stamp = std::function<void(const propsheet::StampRun&)>;

class OfficeWine : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path is the one register_server writes, so these exports and the objects COM creates
    // live in one loaded module and share its state.
    module_ = LoadLibraryW(server_path().c_str());
    ASSERT_NE(module_, nullptr);
    reset_ = reinterpret_cast<void (*)(int)>(export_of("AutomationReset"));
    transcript_ = reinterpret_cast<const char* (*)()>(export_of("AutomationTranscript"));
    live_ = reinterpret_cast<long (*)()>(export_of("AutomationLiveObjects"));
    invoke_thread_ = reinterpret_cast<unsigned long (*)()>(export_of("AutomationInvokeThread"));
    // A fatal failure in SetUp makes googletest skip the test body, so no test calls a null
    // export.
    ASSERT_TRUE(reset_ && transcript_ && live_ && invoke_thread_);
  }
  void TearDown() override { unregister_server(); }

  void* export_of(const char* name) const { return reinterpret_cast<void*>(GetProcAddress(module_, name)); }

  // The stamp through COM; the server's transcript.
  std::string through_com(const Stamp& stamp, int fail_call = 0) {
    // Resetting first starts a fresh transcript for this run. The default of 0 is the run without
    // a planned failure; the failing test passes 7.
    reset_(fail_call);
    {
      // The inner scope destroys the starter before the transcript is read, so a test that asks
      // for the live objects afterwards counts only what the stamp left behind.
      propsheet::DispatchStarter starter;
      stamp({starter, nullptr, two_argument_mode_});
    }
    // The returned pointer is copied into a std::string here, so the next reset cannot change a
    // transcript a test still holds.
    return transcript_();
  }
  // The expected side of the comparison: the same stamp and mode, but on the in-process recorder
  // with no COM between. Each line gets a newline so that the text can be compared whole with the
  // server's.
  std::string direct(const Stamp& stamp) {
    RecordingStarter starter;
    stamp({starter, nullptr, two_argument_mode_});
    std::string text;
    for (const std::string& line : starter.recording->transcript) text += line + "\n";
    return text;
  }

  static void excel(const propsheet::StampRun& run) {
    propsheet::StampExcelDocument(run, "C:\\tmp\\copy.xlsx", sample_stamp_inputs(3));
  }
  static void word(const propsheet::StampRun& run) {
    propsheet::StampWordDocument(run, "C:\\tmp\\copy.docx", sample_stamp_inputs(3));
  }

  HMODULE module_ = nullptr;
  void (*reset_)(int) = nullptr;
  const char* (*transcript_)() = nullptr;
  long (*live_)() = nullptr;
  unsigned long (*invoke_thread_)() = nullptr;
  // Read by both through_com and direct, so a test that sets it once compares transcripts made in
  // the same mode.
  bool two_argument_mode_ = false;
  MessageBoxRecorder boxes_;
};

TEST_F(OfficeWine, NoOfficeGivesTheNotFoundBoxes) {
  // Clears entries an interrupted earlier run may have left; the two lookups below then confirm
  // that neither name resolves.
  unregister_server();
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(L"Excel.Application", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(L"Word.Application", &clsid), CO_E_CLASSSTRING);
  through_com(excel);
  through_com(word);
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].text, "Не могу найти Excel, чтобы открыть документ");
  EXPECT_EQ(boxes_.boxes[1].text, "Не могу найти WinWord, чтобы открыть документ");
  EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка");
  EXPECT_EQ(boxes_.boxes[0].icon, platform::MessageIcon::error);
}

TEST_F(OfficeWine, TranscriptThroughComEqualsTheDirectOne) {
  register_server();
  // Two modes times two stamps give four comparisons on one registration.
  for (bool two_argument_mode : {false, true}) {
    two_argument_mode_ = two_argument_mode;
    for (const Stamp& stamp : {Stamp(excel), Stamp(word)}) {
      const std::string com = through_com(stamp);
      EXPECT_EQ(com, direct(stamp)) << two_argument_mode;
      // Two empty transcripts would also be equal, so this requires that at least one call was
      // recorded.
      EXPECT_NE(com.find(" call 0x"), std::string::npos);
      EXPECT_EQ(live_(), 0) << com;
      // The calls ran in the server's apartment: they crossed COM's marshalling.
      EXPECT_NE(invoke_thread_(), GetCurrentThreadId());
    }
  }
  // The streamed text is evaluated only when the expectation fails, that is when the list has an
  // element 0.
  EXPECT_TRUE(boxes_.boxes.empty()) << boxes_.boxes[0].text;
}

TEST_F(OfficeWine, FailingCallEndsTheStampWithItsText) {
  register_server();
  for (const Stamp& stamp : {Stamp(excel), Stamp(word)}) {
    // The recorder gathers boxes over the whole test, so without this the Word pass would also
    // count Excel's box.
    boxes_.boxes.clear();
    const std::string com = through_com(stamp, 7);
    ASSERT_EQ(boxes_.boxes.size(), 1u) << com;
    // rfind with position 0 can match only at the start, so this is a prefix test; the code and
    // text after "0x" are left open.
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Сбой вызова 0x", 0), 0u) << boxes_.boxes[0].text;
    EXPECT_EQ(boxes_.boxes[0].caption, "Ошибка");
    EXPECT_NE(com.find(" -> failed\n"), std::string::npos);
    // " -> failed\n" is 11 characters long, so this compares the very end of the transcript: no
    // call was recorded after the failing one.
    EXPECT_EQ(com.substr(com.size() - 11), " -> failed\n");
    EXPECT_EQ(live_(), 0) << com;
  }
}

}  // namespace
}  // namespace propsheet_test
