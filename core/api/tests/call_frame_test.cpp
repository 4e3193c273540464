/*
 * Exercises CallFrame, through which a call looks up a handle, takes its context's busy flag and
 * gathers one result. A frame is a chain of steps such as find, expect, check, room and take, and
 * the first step that fails decides the result. The frame gives back the flag and the objects it
 * holds when it is destroyed, so inner blocks set the moment a call ends. The handle table, the
 * initialised flag and the generator flag are shared by all tests, so a test that changes one puts
 * it back.
 */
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

using core::CallFrame;
using core::ContextNeeds;

class CallFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(core::library_startup());
    context_ = new cr_context;
    handle_ = add(context_, CR_HANDLE_CONTEXT);
  }
  // A test may have released the context already; release_context then left handle_ at 0, and it
  // is not released twice. The initialised flag is switched back on whatever the test left it at.
  void TearDown() override {
    if (handle_ != 0) release_context();
    core::set_library_initialised_for_tests(true);
  }

  static cr_handle add(CoreObject* object, std::uint32_t tag) {
    platform::LockGuard guard(core::table_lock());
    return core::handle_table().add(object, tag);
  }
  int release_context() {
    platform::LockGuard guard(core::table_lock());
    handle_ = 0;
    // The return value tells how many objects were still open in the context: CR_OK for none,
    // CR_OPEN_OBJECTS + 1 for one.
    return core::handle_table().release_context(context_);
  }

  cr_context* context_ = nullptr;
  cr_handle handle_ = 0;
};

TEST_F(CallFrameTest, TakesAndClearsTheBusyFlag) {
  {
    CallFrame call;
    ASSERT_EQ(call.take_context(handle_).result(), CR_OK);
    EXPECT_EQ(&call.context(), context_);
    EXPECT_EQ(context_->busy.load(), 1);
  }
  EXPECT_EQ(context_->busy.load(), 0);
}

TEST_F(CallFrameTest, AKeyLeadsToItsOwningContext) {
  cr_handle key = add(new core_test::OwnedObject(context_), CR_HANDLE_ELGKEY);
  CallFrame call;
  ASSERT_EQ(call.find(key, CR_HANDLE_ELGKEY).take().result(), CR_OK);
  EXPECT_EQ(&call.context(), context_);
}

TEST_F(CallFrameTest, HandleErrors) {
  cr_handle hash = add(new core_test::LooseObject, CR_HANDLE_HASH);
  auto take = [](cr_handle handle) { return CallFrame().take_context(handle).result(); };
  EXPECT_EQ(take(0), CR_ERR_HANDLE);
  EXPECT_EQ(take(hash), CR_ERR_OBJECT);
  EXPECT_EQ(CallFrame().find(hash).take().result(), CR_ERR_HANDLE);  // an object of no context
  context_->marker = 0;
  EXPECT_EQ(take(handle_), CR_ERR_OBJECT);
  context_->marker = CR_OBJECT_VALID;
  core::set_library_initialised_for_tests(false);
  EXPECT_EQ(take(handle_), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  {
    CallFrame holder;
    ASSERT_EQ(holder.find(hash, CR_HANDLE_HASH).unregister().result(), CR_OK);
    EXPECT_EQ(CallFrame().find(hash).result(), CR_ERR_HANDLE);
    // A second close of the object this frame still holds finds it gone.
    EXPECT_EQ(holder.unregister().result(), CR_ERR_HANDLE);
  }
}

// Needs are checked in the order carrier, generator, main key: with all three wanted and none met
// the answer is CR_ERR_NO_CARRIER, and without the carrier need it is CR_ERR_NO_RNG. Either
// touch_memory or token meets the carrier need.
TEST_F(CallFrameTest, MissingNeedsAreReportedWithTheFlagStillTaken) {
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
      CallFrame call;
      EXPECT_EQ(call.take_context(handle_, c.needs).result(), c.expected);
      // The flag is taken even when a need is missing, so the frame's end must clear it after a
      // failure too. The process-wide seeded state has been copied into the context in either
      // case.
      EXPECT_EQ(context_->busy.load(), 1);
      EXPECT_EQ(context_->generator_seeded.load(), c.seeded);
    }
    EXPECT_EQ(context_->busy.load(), 0);
  }
  core::generator_seeded().store(false);
}

TEST_F(CallFrameTest, NoWaitAnswersBusyAtOnce) {
  CallFrame first;
  ASSERT_EQ(first.take_context(handle_).result(), CR_OK);
  context_->no_wait = 1;
  std::atomic<int> result{-1};
  // The join would never return if this call waited, since first holds the flag until the test
  // ends.
  std::thread([&] { result = CallFrame().take_context(handle_).result(); }).join();
  EXPECT_EQ(result.load(), CR_ERR_BUSY);
  EXPECT_EQ(context_->busy.load(), 1);  // still the first call's
}

TEST_F(CallFrameTest, AWaitingCallRunsWhenTheFirstEnds) {
  std::atomic<int> result{-1};
  // Declared outside the block because it can be joined only after first has given up the flag.
  std::thread waiter;
  {
    CallFrame first;
    ASSERT_EQ(first.take_context(handle_).result(), CR_OK);
    waiter = std::thread([&] { result = CallFrame().take_context(handle_).result(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -1);
  }
  waiter.join();
  EXPECT_EQ(result.load(), CR_OK);
  EXPECT_EQ(context_->busy.load(), 0);
}

TEST_F(CallFrameTest, AContextReleasedWhileAnotherCallWaitsGives34) {
  std::atomic<int> result{-1};
  std::thread waiter;
  {
    CallFrame owner;
    ASSERT_EQ(owner.take_context(handle_).result(), CR_OK);
    // Counted with owner's hold included, so a change in the number means that the waiter has
    // found the context.
    const int held = context_->holds();
    waiter = std::thread([&] { result = CallFrame().take_context(handle_).result(); });
    // The waiter must have found the context before it leaves the table
    // (found later, its handle is simply unknown).
    while (context_->holds() == held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // What cr_uninit does while holding the flag: the context leaves the
    // table, and is freed when the last call holding it ends.
    EXPECT_EQ(release_context(), CR_OK);
  }
  waiter.join();
  EXPECT_EQ(result.load(), CR_ERR_OBJECT);
}

TEST_F(CallFrameTest, AnObjectFoundStaysUntilTheCallEnds) {
  int released = 0;
  cr_handle key = add(new core_test::OwnedObject(context_, &released), CR_HANDLE_ELGKEY);
  {
    CallFrame call;
    ASSERT_EQ(call.find(key, CR_HANDLE_ELGKEY).result(), CR_OK);
    // Another thread's cr_uninit between this call's look-up and its use.
    EXPECT_EQ(release_context(), CR_OPEN_OBJECTS + 1);
    // The key outlives its removal from the table because the frame holds it, but its context can
    // no longer be taken. The count becomes 1 when the frame ends.
    EXPECT_EQ(released, 0);
    EXPECT_EQ(call.take().result(), CR_ERR_OBJECT);
  }
  EXPECT_EQ(released, 1);
}

TEST_F(CallFrameTest, ChecksRunInTheOrderGivenAndStopAtTheFirstFailure) {
  cr_handle hash = add(new core_test::LooseObject, CR_HANDLE_HASH);
  // The same two failing steps in either order: check first gives CR_ERR_PARAM, expect first gives
  // CR_ERR_OBJECT.
  EXPECT_EQ(CallFrame().find(hash).check(false).expect(CR_HANDLE_CONTEXT).result(), CR_ERR_PARAM);
  EXPECT_EQ(CallFrame().find(hash).expect(CR_HANDLE_CONTEXT).check(false).result(), CR_ERR_OBJECT);
  EXPECT_EQ(CallFrame().find(hash).expect(CR_HANDLE_CONTEXT, CR_ERR_NOT_INIT).result(), CR_ERR_NOT_INIT);
  int size = 31;
  // 31 is less than 32, so room fails and writes the needed 32 into size; the later check(false)
  // does not replace CR_ERR_BUFFER.
  EXPECT_EQ(CallFrame().check(true).room(&size, 32).check(false).result(), CR_ERR_BUFFER);
  EXPECT_EQ(size, 32);
  core::set_library_initialised_for_tests(false);
  // An uninitialised library outranks even a failed check placed before the look-up.
  EXPECT_EQ(CallFrame().check(false).find(0).result(), CR_ERR_NOT_INIT);
  core::set_library_initialised_for_tests(true);
  EXPECT_EQ(CallFrame().find(hash).unregister().result(), CR_OK);
}

}  // namespace
