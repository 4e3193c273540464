# Signature keys: the pieces against fixtures of the independent models
# (gen_signkey_fixtures.py, read from data/ at run time, Z:/... under Wine)
# and the exports on simulated tablets.
set(signkey_test_data ${CMAKE_CURRENT_SOURCE_DIR}/data)
set(signkey_mainkey_data ${CMAKE_SOURCE_DIR}/core/mainkey/tests/data)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(signkey_test_data Z:${signkey_test_data})
  set(signkey_mainkey_data Z:${signkey_mainkey_data})
endif()

zarn_add_gtest(signkey_test
  SOURCES
    signkey_units_test.cpp
    signkey_exports_test.cpp
    ${CMAKE_SOURCE_DIR}/core/carrier/tests/sim_fixture.cpp
  LIBS ${keys_test_libs})
target_compile_definitions(signkey_test PRIVATE
  SIGNKEY_TEST_DATA_DIR="${signkey_test_data}" MAINKEY_TEST_DATA_DIR="${signkey_mainkey_data}")

if(NOT WIN32)
  # A key pair made here is loaded by another process: the helper loads a
  # key file or a simulated tablet's slot and prints the public key.
  add_executable(signkey_load_helper signkey_load_helper.cpp)
  target_link_libraries(signkey_load_helper PRIVATE ${keys_test_libs})
  zarn_add_gtest(signkey_process_test
    SOURCES
      signkey_process_test.cpp
      ${CMAKE_SOURCE_DIR}/core/carrier/tests/sim_fixture.cpp
    LIBS ${keys_test_libs})
  target_compile_definitions(signkey_process_test PRIVATE
    SIGNKEY_TEST_DATA_DIR="${signkey_test_data}" SIGNKEY_LOAD_HELPER="$<TARGET_FILE:signkey_load_helper>")
  add_dependencies(signkey_process_test signkey_load_helper)
  target_link_libraries(signkey_process_test PRIVATE zarn_testing_process)

  # Engine private keys against the engine's public keys.
  zarn_add_gtest(signkey_openssl_test
    SOURCES signkey_openssl_test.cpp
    LIBS ${keys_test_libs} zarn_testing_openssl
    LABELS openssl)
  target_compile_definitions(signkey_openssl_test PRIVATE SIGNKEY_TEST_DATA_DIR="${signkey_test_data}")

  # Key slots on the virtual token through pcscd (label pcsc).
  add_executable(signkey_pcsc_test signkey_pcsc_test.cpp ${CMAKE_SOURCE_DIR}/core/carrier/tests/sim_fixture.cpp)
  target_link_libraries(signkey_pcsc_test PRIVATE ${keys_test_libs} zarn_testing_process GTest::gtest_main)
  target_compile_definitions(signkey_pcsc_test PRIVATE SIGNKEY_TEST_DATA_DIR="${signkey_test_data}")
  add_dependencies(signkey_pcsc_test zarn_virtual_token)
  add_test(NAME signkey_pcsc
    COMMAND bash ${CMAKE_SOURCE_DIR}/testing/virtual_token/with_pcscd.sh $<TARGET_FILE:signkey_pcsc_test>
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(signkey_pcsc PROPERTIES
    LABELS pcsc
    TIMEOUT 240
    SKIP_RETURN_CODE 77
    ENVIRONMENT "ZARN_VIRTUAL_TOKEN=$<TARGET_FILE:zarn_virtual_token>")
endif()
