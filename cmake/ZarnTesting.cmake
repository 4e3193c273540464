# GoogleTest from Debian's sources, built with the toolchain in use, and
# tests discovered when ctest runs (under wine64 for the Windows builds).
enable_testing()
include(GoogleTest)

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The test programs' own code is compiled without optimisation and with
# line tables for its debug information: under the sanitizers an optimised
# test file, all assertion macros, takes four times as long to compile, and
# the code under test is in the libraries, built as the preset says.
set(ZARN_TEST_CODE_OPTIONS -O0 $<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
target_compile_options(gtest PRIVATE ${ZARN_TEST_CODE_OPTIONS})
target_compile_options(gtest_main PRIVATE ${ZARN_TEST_CODE_OPTIONS})

# The test framework's header, precompiled once per tree and taken by every
# test program's C++ files: parsing it is half the compile of a small test
# file. Compiled as the test programs' own code is, with what every one of
# them links (clang refuses a header built with other language options:
# threads, position-independent code for programs).
file(WRITE ${CMAKE_BINARY_DIR}/zarn_gtest_pch.cpp "")
add_library(zarn_gtest_pch OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/zarn_gtest_pch.cpp)
target_link_libraries(zarn_gtest_pch PRIVATE zarn_testing GTest::gtest_main)
target_compile_options(zarn_gtest_pch PRIVATE ${ZARN_TEST_CODE_OPTIONS})
target_precompile_headers(zarn_gtest_pch PRIVATE <gtest/gtest.h>)
if(CMAKE_POSITION_INDEPENDENT_CODE AND NOT WIN32)
  set_target_properties(zarn_gtest_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(zarn_gtest_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
endif()

if(CMAKE_CROSSCOMPILING AND WIN32)
  # Each build tree gets its own Wine prefix; scripts/test.sh starts and
  # stops its server around ctest.
  set(ZARN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
endif()

# A tree whose tests never run (win32: its deliverables are checked, not
# run) need not spend its build on the test programs: a folder that makes
# one, with its helpers, stays out of the default target, each target still
# buildable by name.
option(ZARN_TEST_PROGRAMS "Build the test programs with the default target and register their tests" ON)

# ZARN_TEST_UNITY_BATCH: the C++ files of a test program compiled in
# batches of this many, one compiler run per batch (CMake's unity build):
# each file alone spends much of its compile on the headers every test
# file shares (batches of 8 took 23 multi-file test programs of
# linux-asan from 452 to 264 CPU-s of compiling). Files of one program then share one
# translation unit, so helpers in anonymous namespaces and file-local
# macros must not clash between them; a file that cannot share is marked
# SKIP_UNITY_BUILD_INCLUSION. 0 or 1 compiles every file alone.
set(ZARN_TEST_UNITY_BATCH 0 CACHE STRING "C++ files of a test program compiled together (0: each alone)")

# zarn_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [WINDOWS_REGISTRY])
# WINDOWS_REGISTRY: the tests write the registry, which all Wine tests of a
# build tree share; they then run one at a time under a ctest resource lock,
# and start before the others (a high cost): left to the end, that queue
# of one at a time ran alone while the other cores waited.
function(zarn_add_gtest name)
  cmake_parse_arguments(arg "WINDOWS_REGISTRY" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} zarn_testing GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ZARN_TEST_CODE_OPTIONS})
  target_link_options(${name} PRIVATE ${ZARN_TEST_LINK_OPTIONS})
  target_precompile_headers(${name} REUSE_FROM zarn_gtest_pch)
  if(ZARN_TEST_UNITY_BATCH GREATER 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                          UNITY_BUILD_BATCH_SIZE ${ZARN_TEST_UNITY_BATCH})
  endif()
  if(NOT ZARN_TEST_PROGRAMS)
    set_property(DIRECTORY PROPERTY EXCLUDE_FROM_ALL ON)
    return()
  endif()
  set(properties TIMEOUT 300)
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  if(arg_WINDOWS_REGISTRY AND WIN32)
    list(APPEND properties RESOURCE_LOCK windows_registry COST 1000)
  endif()
  list(APPEND properties ${arg_PROPERTIES})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ${properties})
endfunction()

# zarn_test_data_dir(<target> [<folder>]): defines ZARN_TEST_DATA_DIR for the
# target as the folder (default: data/ beside the current CMakeLists.txt),
# read at run time; under Wine the Linux root is drive Z:.
function(zarn_test_data_dir target)
  set(folder ${CMAKE_CURRENT_SOURCE_DIR}/data)
  if(ARGC GREATER 1)
    set(folder ${ARGV1})
  endif()
  zarn_run_path(folder ${folder})
  target_compile_definitions(${target} PRIVATE ZARN_TEST_DATA_DIR="${folder}")
endfunction()

# zarn_run_path(<var> <folder>): the folder as a test program sees it at run
# time (Z:/... under Wine).
function(zarn_run_path var folder)
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(folder Z:${folder})
  endif()
  set(${var} ${folder} PARENT_SCOPE)
endfunction()
