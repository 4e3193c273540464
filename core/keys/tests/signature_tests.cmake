# Signatures on buffers, digests and files, and their blocks.
zarn_add_gtest(signature_test
  SOURCES
    signature_fixture.cpp
    signature_block_test.cpp
    signature_exports_test.cpp
    signature_files_test.cpp
  LIBS ${keys_test_libs})

if(NOT WIN32)
  # Against OpenSSL's GOST engine (native only).
  zarn_add_gtest(signature_openssl_test
    SOURCES signature_fixture.cpp signature_openssl_test.cpp
    LIBS ${keys_test_libs} zarn_testing_openssl
    LABELS openssl)
endif()

if(NOT WIN32)
  # Blocks written in one process and checked in another.
  add_executable(signature_check_helper signature_check_helper.cpp)
  target_link_libraries(signature_check_helper PRIVATE ${keys_test_libs})
  zarn_add_gtest(signature_process_test
    SOURCES signature_fixture.cpp signature_process_test.cpp
    LIBS ${keys_test_libs})
  target_compile_definitions(signature_process_test PRIVATE
    SIGNATURE_CHECK_HELPER="$<TARGET_FILE:signature_check_helper>")
  add_dependencies(signature_process_test signature_check_helper)
  target_link_libraries(signature_process_test PRIVATE zarn_testing_process)
endif()
