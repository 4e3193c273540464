# UnRAR (Debian's unrar-nonfree sources, fetched and patched by
# scripts/fetch-unrar-source.sh into build/unrar/source): the library
# build's 47 sources and isnt.cpp, with the installer's file creation.
set(ZARN_UNRAR_DIR ${CMAKE_SOURCE_DIR}/build/unrar/source)
set(unrar_sources
  rar strlist strfn pathfn smallfn global file filefn filcreat archive arcread unicode system crypt crc rawread
  encname resource match timefn rdwrfn consio options errhnd rarvm secpassword rijndael getbits sha1 sha256
  blake2s hash extinfo extract volume list find unpack headers threadpool rs16 cmddata ui
  filestr scantree dll qopen isnt)
list(TRANSFORM unrar_sources PREPEND ${ZARN_UNRAR_DIR}/)
list(TRANSFORM unrar_sources APPEND .cpp)
add_library(zarn_unrar STATIC ${unrar_sources} windows/unrar_shims/com_util.cpp windows/replacing_file.cpp)
# UnRAR's own settings, not the suite's (it brings its own min/max and
# needs the whole of windows.h).
set_property(TARGET zarn_unrar PROPERTY COMPILE_DEFINITIONS RARDLL ZARN_REPLACING_CREATE)
target_compile_options(zarn_unrar PRIVATE -w)
target_include_directories(zarn_unrar
  PUBLIC ${ZARN_UNRAR_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/windows/unrar_shims
  PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(zarn_unrar PUBLIC zarn_installer powrprof wbemuuid ole32 oleaut32)

enable_language(RC)
add_library(zarn_installer_windows STATIC windows/payload_extract.cpp windows/windows_setup_system.cpp)
target_link_libraries(zarn_installer_windows PUBLIC zarn_installer zarn_unrar zarn_winui)

# Ostrel.exe is the program without its archive; the deliverable with the
# suite appended is made by scripts/make-installer.py. UnRAR looks for an
# appended archive in the first MAXSFXSIZE (2 MiB) only: the program must
# stay below it.
add_executable(Ostrel WIN32 windows/ostrel_main.cpp windows/ostrel.rc)
target_link_libraries(Ostrel PRIVATE zarn_installer_windows)
target_link_options(Ostrel PRIVATE -municode)
add_custom_command(TARGET Ostrel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:Ostrel> -DLIMIT=2097152
          -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/size_check.cmake)

# The Wine tests' installers: Ostrel.exe with a test archive appended, the
# four servers the test server (Ostrel_test.exe) or a library without
# registration (Ostrel_test_plain.exe).
if(ZARN_TEST_PROGRAMS)
  add_library(installer_test_server MODULE tests/windows/test_server.cpp)
  add_library(installer_test_plain_library MODULE tests/windows/plain_library.cpp)
  set_target_properties(installer_test_server installer_test_plain_library PROPERTIES PREFIX "")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(test_stage ${CMAKE_BINARY_DIR}/installer_test_stage)
  file(GLOB payload_templates ${CMAKE_CURRENT_SOURCE_DIR}/payload/*)
  foreach(package IN ITEMS "Ostrel_test;installer_test_server;${test_stage}"
                           "Ostrel_test_plain;installer_test_plain_library;${test_stage}_plain")
    list(GET package 0 out)
    list(GET package 1 server)
    list(GET package 2 stage)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/${out}.exe
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/make_test_installer.py
              $<TARGET_FILE:Ostrel> $<TARGET_FILE:${server}> ${CMAKE_CURRENT_SOURCE_DIR}/payload
              ${stage} ${CMAKE_BINARY_DIR}/bin/${out}.exe
      DEPENDS Ostrel ${server} ${payload_templates} ${CMAKE_SOURCE_DIR}/scripts/rar5_store.py
              ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows/make_test_installer.py)
  endforeach()
  add_custom_target(installer_test_package
    DEPENDS ${CMAKE_BINARY_DIR}/bin/Ostrel_test.exe ${CMAKE_BINARY_DIR}/bin/Ostrel_test_plain.exe)
  zarn_add_gtest(installer_wine_test
    SOURCES tests/windows/installer_wine_test.cpp
    LIBS zarn_common zarn_testing_windows_run shell32
    WINDOWS_REGISTRY)
  zarn_test_data_dir(installer_wine_test ${test_stage})
  add_dependencies(installer_wine_test installer_test_package)
endif()
if(ZARN_TEST_PROGRAMS)
  # Dialog 102 from the program's resources over a stand-in system.
  zarn_add_gtest(installer_dialog_wine_test
    SOURCES tests/windows/setup_dialog_wine_test.cpp windows/ostrel.rc
    LIBS zarn_installer zarn_winui zarn_winui_test_driver
    LABELS wine_gui)
endif()
if(ZARN_TEST_PROGRAMS)
  zarn_add_gtest(installer_files_in_use_test
    SOURCES tests/windows/files_in_use_test.cpp
    LIBS zarn_installer_windows zarn_testing_windows_run
    WINDOWS_REGISTRY)
  target_compile_definitions(installer_files_in_use_test PRIVATE RARDLL)
  zarn_test_data_dir(installer_files_in_use_test ${test_stage})
  add_dependencies(installer_files_in_use_test installer_test_package)
endif()
if(ZARN_TEST_PROGRAMS)
  # Entries whose names climb out of the folder, start at the root or name
  # a drive.
  set(hostile_file ${CMAKE_CURRENT_SOURCE_DIR}/payload/dontload.reg)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/bin/hostile_names.rar
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/hostile_names_root
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/rar5_store.py ${CMAKE_BINARY_DIR}/bin/hostile_names.rar
            ${CMAKE_BINARY_DIR}/hostile_names_root ../../climbed.txt=${hostile_file} /rooted.txt=${hostile_file}
            C:/drive.txt=${hostile_file}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/rar5_store.py ${hostile_file})
  add_custom_target(installer_hostile_names DEPENDS ${CMAKE_BINARY_DIR}/bin/hostile_names.rar)
  add_dependencies(installer_files_in_use_test installer_hostile_names)
endif()
if(ZARN_TEST_PROGRAMS AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  # The suite's own installer over this build's deliverables and the 32-bit
  # build's beside it (built before the tests run), packed when the tests
  # start, the hashes made by this build's Valtrum.exe.
  set(ZARN_WIN32_BIN ${CMAKE_BINARY_DIR}/../win32/bin CACHE PATH "The 32-bit build's deliverables")
  set(suite_installer ${CMAKE_BINARY_DIR}/suite_package/QuillmarkSetup64.exe)
  # Run on Linux, not through the Windows emulator the tests default to.
  add_test(NAME installer_suite_package_made
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-installer.py
            --ostrel $<TARGET_FILE:Ostrel> --own-bin ${CMAKE_BINARY_DIR}/bin --other-bin ${ZARN_WIN32_BIN}
            --hasher "${CMAKE_BINARY_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/bin/Valtrum.exe"
            --out ${suite_installer} --stage ${CMAKE_BINARY_DIR}/suite_package/stage)
  set_tests_properties(installer_suite_package_made PROPERTIES FIXTURES_SETUP suite_package TIMEOUT 300)
  zarn_run_path(suite_installer_at_run ${suite_installer})
  zarn_run_path(suite_stage_at_run ${CMAKE_BINARY_DIR}/suite_package/stage)
  zarn_add_gtest(installer_suite_package_wine_test
    SOURCES tests/windows/suite_package_wine_test.cpp
    LIBS zarn_installer_windows zarn_common zarn_testing_windows_run zarn_testing_dialogs
    WINDOWS_REGISTRY
    PROPERTIES FIXTURES_REQUIRED suite_package ENVIRONMENT LANG=ru_RU.UTF-8)
  target_compile_definitions(installer_suite_package_wine_test PRIVATE
    ZARN_SUITE_INSTALLER="${suite_installer_at_run}" ZARN_SUITE_STAGE="${suite_stage_at_run}")
  add_dependencies(installer_suite_package_wine_test Ostrel Valtrum quillmark Ferrow Tollend zarn_caskel zarn_lumeron
    zarn_core zarn_asn1_library zarn_cms_library zarn_rnglib)
endif()
