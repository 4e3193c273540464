# cmake -DDISCOVERY=<program's _include.cmake> -P scripts/list-tests.cmake
# Lists one test program's tests ahead of ctest: runs the discovery file
# that gtest_discover_tests wrote for it, as ctest runs it on start, but
# registers nothing. ctest then finds the list newer than the program and
# reads it instead of running the program again. scripts/test.sh runs this
# for every program side by side: ctest lists them one after another, and
# a Windows program takes seconds to list under Wine.
# CMake's listing module runs a listing of its own when it is included by a
# script (the POST_BUILD form); under ctest it only defines the function.
unset(CMAKE_SCRIPT_MODE_FILE)
function(add_test)
endfunction()
function(set_tests_properties)
endfunction()
include("${DISCOVERY}")
