// On Linux a library lists its exports' fixed ordinals in an exported table
// named `zarn_ordinal_table`, ended by an entry with ordinal 0; the look-up
// by ordinal reads it. Windows keeps ordinals in the DLL's export directory.
#pragma once

struct zarn_ordinal_entry {
  int ordinal;
  const char* name;
};
