// The first step of every export: a library whose start-up failed (Linux,
// where the load cannot be refused) answers 318 and does nothing.
#pragma once

#include "cms/cms_result.h"
#include "cms/binding/library_state.h"

#define CMS_REQUIRE_STARTED(failure) \
  do {                               \
    if (!::cms::library_started()) return (failure); \
  } while (0)
