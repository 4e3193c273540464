#include "core/api/call_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/api/handle_table.h"
#include "core/api/library_state.h"
#include "core/api/tests/test_objects.h"
#include "core/generator/generator_status.h"
#include "core/result_codes.h"
#include "platform/lock.h"

namespace {

using core::BusyContext;
using core::ContextNeeds;

class CallFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    context_ = new cr_context;
    handle_ = add(context_, CR_HANDLE_CONTEXT);
  }
  void TearDown() override {
    if (handle_ != 0) release_context();
    core::set_library_initialised_for_tests(true);
  }

  static cr_handle add(CoreObject* object, std::uint32_t tag) {
    platform::LockGuard guard(core::table_lock());
    return core::handle_table().add(object, tag);
  }
  static void remove(cr_handle handle) {
    platform::LockGuard guard(core::table_lock());
    core::handle_table().remove(handle);
  }
  int release_context() {
    platform::LockGuard guard(core::table_lock());
    handle_ = 0;
    return core::handle_table().release_context(context_);
  }

  cr_context* context_ = nullptr;
  cr_handle handle_ = 0;
};

TEST_F(CallFrame, TakesAndClearsTheBusyFlag) {
  {
    BusyContext call;
    ASSERT_EQ(call.take(handle_, CR_HANDLE_CONTEXT, {}), CR_OK);
    EXPECT_EQ(call.context(), context_);
    EXPECT_EQ(context_->busy.load(), 1);
  }
  EXPECT_EQ(context_->busy.load(), 0);
}

TEST_F(CallFrame, AKeyLeadsToItsOwningContext) {
  cr_handle key = add(new core_test::OwnedObject(context_), CR_HANDLE_ELGKEY);
  BusyContext call;
  ASSERT_EQ(call.take(key, CR_HANDLE_ELGKEY, {}), CR_OK);
  EXPECT_EQ(call.context(), context_);
}

TEST_F(CallFrame, HandleErrors) {
  cr_handle hash = add(new core_test::LooseObject, CR_HANDLE_HASH);
  BusyContext call;
  EXPECT_EQ(call.take(0, CR_HANDLE_CONTEXT, {}), CR_ERR_HANDLE);
  EXPECT_EQ(call.take(hash, CR_HANDLE_CONTEXT, {}), CR_ERR_OBJECT);
  context_->marker = 0;
  EXPECT_EQ(call.take(handle_, CR_HANDLE_CONTEXT, {}), CR_ERR_OBJECT);
  context_->marker = CR_OBJECT_VALID;
  core::set_library_initialised_for_tests(false);
  EXPECT_EQ(call.take(handle_, CR_HANDLE_CONTEXT, {}), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  CoreObject* object = nullptr;
  std::uint32_t tag = 0;
  ASSERT_EQ(core::find_object(hash, &object, &tag), CR_OK);
  remove(hash);
  object->release();
  EXPECT_EQ(call.take(hash, CR_HANDLE_HASH, {}), CR_ERR_HANDLE);
}

TEST_F(CallFrame, MissingNeedsAreReportedWithTheFlagStillTaken) {
  struct Case {
    ContextNeeds needs;
    int touch_memory, token, seeded, main_key;
    int expected;
  } cases[] = {
      {{true, false, false}, 0, 0, 0, 0, CR_ERR_NO_CARRIER},
      {{true, false, false}, 0, 1, 0, 0, CR_OK},
      {{true, false, false}, 1, 0, 0, 0, CR_OK},
      {{false, true, false}, 0, 0, 0, 0, CR_ERR_NO_RNG},
      {{false, true, false}, 0, 0, 1, 0, CR_OK},
      {{false, false, true}, 0, 0, 0, 0, CR_ERR_NO_GKUZ},
      {{false, false, true}, 0, 0, 0, 1, CR_OK},
      {{true, true, true}, 0, 0, 0, 0, CR_ERR_NO_CARRIER},
      {{false, true, true}, 0, 0, 0, 0, CR_ERR_NO_RNG},
  };
  for (const Case& c : cases) {
    context_->touch_memory = c.touch_memory;
    context_->token = c.token;
    context_->main_key_loaded = c.main_key;
    core::generator_seeded().store(c.seeded != 0);
    {
      BusyContext call;
      EXPECT_EQ(call.take(handle_, CR_HANDLE_CONTEXT, c.needs), c.expected);
      EXPECT_EQ(context_->busy.load(), 1);
      EXPECT_EQ(context_->generator_seeded.load(), c.seeded);
    }
    EXPECT_EQ(context_->busy.load(), 0);
  }
  core::generator_seeded().store(false);
}

TEST_F(CallFrame, NoWaitAnswersBusyAtOnce) {
  BusyContext first;
  ASSERT_EQ(first.take(handle_, CR_HANDLE_CONTEXT, {}), CR_OK);
  context_->no_wait = 1;
  std::atomic<int> result{-1};
  std::thread([&] {
    BusyContext second;
    result = second.take(handle_, CR_HANDLE_CONTEXT, {});
  }).join();
  EXPECT_EQ(result.load(), CR_ERR_BUSY);
  EXPECT_EQ(context_->busy.load(), 1);  // still the first call's
}

TEST_F(CallFrame, AWaitingCallRunsWhenTheFirstEnds) {
  std::atomic<int> result{-1};
  std::thread waiter;
  {
    BusyContext first;
    ASSERT_EQ(first.take(handle_, CR_HANDLE_CONTEXT, {}), CR_OK);
    waiter = std::thread([&] {
      BusyContext second;
      result = second.take(handle_, CR_HANDLE_CONTEXT, {});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
  }
  waiter.join();
  EXPECT_EQ(result.load(), CR_OK);
  EXPECT_EQ(context_->busy.load(), 0);
}

TEST_F(CallFrame, AContextReleasedWhileAnotherCallWaitsGives34) {
  std::atomic<int> result{-1};
  std::thread waiter;
  {
    BusyContext owner;
    ASSERT_EQ(owner.take(handle_, CR_HANDLE_CONTEXT, {}), CR_OK);
    waiter = std::thread([&] {
      BusyContext second;
      result = second.take(handle_, CR_HANDLE_CONTEXT, {});
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // What cr_uninit does while holding the flag: the context is gone
    // before the flag would be cleared.
    EXPECT_EQ(release_context(), CR_OK);
    owner.context_released();
  }
  waiter.join();
  EXPECT_EQ(result.load(), CR_ERR_OBJECT);
}

}  // namespace
