#include "core/context.h"

void cr_context::release() {
  marker = 0;
  delete this;
}
