/*
 * Builds a CoreTable from the addresses of the linked functions on the first linked_core call;
 * later calls return that same table.
 */
#include "core/binding/core_linked.h"

namespace binding {
namespace {

CoreTable linked_table() {
  CoreTable table;
  table.cr_init = &::cr_init;
  table.cr_init_zarn4 = &::cr_init_zarn4;
#define ZARN_CORE_FUNCTION(name) table.name = &::name;
#include "core/binding/core_names.inc"
#undef ZARN_CORE_FUNCTION
  return table;
}

}  // namespace

const CoreTable& linked_core() {
  static const CoreTable table = linked_table();
  return table;
}

}  // namespace binding
