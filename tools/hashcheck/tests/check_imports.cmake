# Fails unless every library the executable imports is one of Windows' own:
# the checker stands alone, without any library of the suite.
# cmake -DOBJDUMP=... -DPROGRAM=... -P check_imports.cmake
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
if(NOT names)
  message(FATAL_ERROR "no imports read from ${PROGRAM}")
endif()
foreach(entry ${names})
  string(REPLACE "DLL Name: " "" name "${entry}")
  string(TOLOWER "${name}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|shell32|user32|advapi32|bcrypt|winscard|ucrtbase|api-ms-win-[a-z0-9-]+)\\.dll$")
    message(FATAL_ERROR "${PROGRAM} imports ${name}")
  endif()
  message(STATUS "imports ${name}")
endforeach()
