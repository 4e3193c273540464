/*
 * Keeps a per-thread pointer to the first CheckCall alive, and the static methods reach the shared
 * state through it. With none alive, recall and remember do nothing and context gives
 * CMS_ERR_NO_CONTEXT.
 */
#include "cms/checking/check_call.h"

#include "cms/cms_result.h"
#include "cms/binding/core_binding.h"

namespace cms {
namespace {

thread_local CheckCall* outermost = nullptr;

}  // namespace

CheckCall::CheckCall() {
  // A nested object leaves own_ empty, so its end discards nothing.
  if (outermost != nullptr) return;
  own_ = std::make_unique<Shared>();
  outermost = this;
}

CheckCall::~CheckCall() {
  if (outermost == this) outermost = nullptr;
}

CheckCall::Shared* CheckCall::current() { return outermost != nullptr ? outermost->own_.get() : nullptr; }

int CheckCall::context(cr_handle* context) {
  Shared* shared = current();
  if (shared == nullptr) return CMS_ERR_NO_CONTEXT;
  if (!shared->bound) {
    // A failed binding is kept too: later checks of the call get the same code without a new try.
    shared->bind_result = bind_core(nullptr, 0);
    shared->bound = true;
  }
  if (shared->bind_result != CMS_OK) return shared->bind_result;
  if (!shared->temporary) shared->temporary = std::make_unique<TemporaryContext>();
  // The same holds for a context that did not open.
  if (shared->temporary->result() != CMS_OK) return shared->temporary->result();
  *context = shared->temporary->handle();
  return CMS_OK;
}

bool CheckCall::recall(const std::string& check, int* result) {
  Shared* shared = current();
  if (shared == nullptr) return false;
  auto found = shared->answers.find(check);
  if (found == shared->answers.end()) return false;
  *result = found->second;
  return true;
}

void CheckCall::remember(const std::string& check, int result) {
  if (Shared* shared = current()) shared->answers[check] = result;
}

}  // namespace cms
