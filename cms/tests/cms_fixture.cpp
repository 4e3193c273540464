#include "cms/tests/cms_fixture.h"

#include "cms/cms_api.h"
#include "cms/binding/core_binding.h"
#include "cms/session/crypto_context.h"
#include "cms/binding/library_state.h"

namespace cms_test {
namespace {

std::string test_name() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info == nullptr ? "cms" : std::string("cms-") + info->name();
}

// The core's generator seeded once in the process from scripted user input
// (the random-number library beside the test), so that the library's
// temporary contexts find it ready instead of looking for "prnd.db3".
void seed_generator_once() {
  static bool seeded = false;
  if (seeded) return;
  testing_support::EnvironmentScope script;
  std::wstring events;
  for (int i = 0; i < 80; ++i)
    events += L"key " + std::to_wstring(65 + i % 26) + L" " + std::to_wstring(1000 * i + 7 * i * i) + L";";
  script.set("ZARN_RANDOM_SCRIPT", events);
  ASSERT_EQ(cms::bind_core(nullptr, 0), 0);
  cr_handle context = 0;
  int flags = 0;
  cms::core().init(0, nullptr, nullptr, "", nullptr, nullptr, &flags, &context);
  ASSERT_NE(context, 0);
  EXPECT_EQ(cms::core().init_prnd(context, "", 1), 0);
  cms::core().uninit(context);
  seeded = true;
}

}  // namespace

CmsFixture::CmsFixture() : folder_(test_name()) {
  environment_.set_temp(folder_.path());
  environment_.set("APPDATA", folder_.wide());
  EXPECT_TRUE(cms::library_startup());
  seed_generator_once();
}

CmsFixture::~CmsFixture() { UseUser(nullptr, 0, 0); }

std::string CmsFixture::path_of(const std::string& name) const { return (folder_ / name).string(); }

}  // namespace cms_test
