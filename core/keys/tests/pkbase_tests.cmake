# Public-key bases: reading (find, walks, signature blocks, the read window)
# and writable bases (work copies, add, remove, save).
zarn_add_gtest(pkbase_test
  SOURCES pkbase_fixture.cpp pkbase_scan_test.cpp pkbase_edit_test.cpp
  LIBS ${keys_test_libs})
