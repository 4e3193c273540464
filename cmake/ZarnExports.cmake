# One table per library is the single source of its exports. From it:
#  - Windows: a .def file with the fixed ordinals;
#  - Linux: a version script and an ordinal table (a generated source that
#    the platform layer's look-up by ordinal reads through the exported
#    symbol `zarn_ordinal_table`). Each library's exports get a version node
#    of its own, named after the library (DERKEL64, ZARN_VIZ64, ...): a
#    reference bound at link time to one library's name then stays with that
#    library at run time, whatever else in the process exports the name;
#    with -Bsymbolic the library's own calls stay inside it too;
#  - both: <target>_export_rows.inc, every row of the table for the export test.
#
# Table lines: "<ordinal> <name> [flags]", flags "pending" (not built, not
# exported), "x86" (exported by the 32-bit build only), "x64" (by the 64-bit
# builds only) and "ordinal_only" (reached by its ordinal alone: NONAME in
# the .def file; on Linux the ordinal table names an alias
# "zarn_by_ordinal_<ordinal>" and the plain name stays hidden); '#' starts a
# comment.

function(zarn_read_export_table table out_rows)
  file(STRINGS ${table} lines)
  set(rows "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields n)
    list(GET fields 0 ordinal)
    list(GET fields 1 name)
    set(exported 1)
    set(ordinal_only 0)
    if(n GREATER 2)
      list(SUBLIST fields 2 -1 flags)
      if("pending" IN_LIST flags)
        set(exported 0)
      endif()
      if("x86" IN_LIST flags AND NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(exported 0)
      endif()
      if("x64" IN_LIST flags AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(exported 0)
      endif()
      if("ordinal_only" IN_LIST flags)
        set(ordinal_only 1)
      endif()
    endif()
    list(APPEND rows "${ordinal}:${name}:${exported}:${ordinal_only}")
  endforeach()
  set(${out_rows} "${rows}" PARENT_SCOPE)
endfunction()

# zarn_exports(<target> TABLE <file> DLL_NAME <name>)
function(zarn_exports target)
  cmake_parse_arguments(arg "" "TABLE;DLL_NAME" "" ${ARGN})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_TABLE})
  zarn_read_export_table(${arg_TABLE} rows)

  set(gen ${CMAKE_CURRENT_BINARY_DIR}/exports)
  set(def "LIBRARY ${arg_DLL_NAME}\nEXPORTS\n")
  string(REGEX REPLACE "\\.[dD][lL][lL]$" "" node "${arg_DLL_NAME}")
  string(TOUPPER "${node}" node)
  set(script "${node} {\n  global:\n    zarn_ordinal_table;\n")
  set(table "/* Generated from ${arg_TABLE}. */\n#include \"platform/ordinal_table.h\"\n\n")
  string(APPEND table "extern \"C\" __attribute__((visibility(\"default\"))) const zarn_ordinal_entry zarn_ordinal_table[] = {\n")
  set(test_rows "// Generated from ${arg_TABLE}: ordinal, name, exported by this build, by ordinal only.\n")
  set(aliases "")
  foreach(row IN LISTS rows)
    string(REPLACE ":" ";" parts "${row}")
    list(GET parts 0 ordinal)
    list(GET parts 1 name)
    list(GET parts 2 exported)
    list(GET parts 3 ordinal_only)
    string(APPEND test_rows "{${ordinal}, \"${name}\", ${exported}, ${ordinal_only}},\n")
    if(exported AND ordinal_only)
      string(APPEND def "  ${name} @${ordinal} NONAME\n")
      string(APPEND script "    zarn_by_ordinal_${ordinal};\n")
      string(APPEND table "  {${ordinal}, \"zarn_by_ordinal_${ordinal}\"},\n")
      list(APPEND aliases "-Wl,--defsym=zarn_by_ordinal_${ordinal}=${name}")
    elseif(exported)
      string(APPEND def "  ${name} @${ordinal}\n")
      string(APPEND script "    ${name};\n")
      string(APPEND table "  {${ordinal}, \"${name}\"},\n")
    endif()
  endforeach()
  string(APPEND script "  local: *;\n};\n")
  string(APPEND table "  {0, nullptr}\n};\n")

  file(WRITE ${gen}/${target}_export_rows.inc.tmp "${test_rows}")
  configure_file(${gen}/${target}_export_rows.inc.tmp ${gen}/${target}_export_rows.inc COPYONLY)
  if(WIN32)
    file(WRITE ${gen}/${target}.def.tmp "${def}")
    configure_file(${gen}/${target}.def.tmp ${gen}/${target}.def COPYONLY)
    target_sources(${target} PRIVATE ${gen}/${target}.def)
  else()
    file(WRITE ${gen}/${target}.map.tmp "${script}")
    configure_file(${gen}/${target}.map.tmp ${gen}/${target}.map COPYONLY)
    file(WRITE ${gen}/${target}_ordinals.cpp.tmp "${table}")
    configure_file(${gen}/${target}_ordinals.cpp.tmp ${gen}/${target}_ordinals.cpp COPYONLY)
    target_sources(${target} PRIVATE ${gen}/${target}_ordinals.cpp)
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${gen}/${target}.map -Wl,-Bsymbolic ${aliases})
    # clang's sanitizer runtime lives in the executable (the fuzz targets):
    # a library of the fuzz build leaves those references to it.
    if(NOT ZARN_FUZZ)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${gen}/${target}.map)
  endif()
  set_property(TARGET ${target} PROPERTY ZARN_EXPORT_ROWS ${gen}/${target}_export_rows.inc)
  set_property(TARGET ${target} PROPERTY ZARN_EXPORT_DIR ${gen})
endfunction()

# zarn_add_export_test(<test> LIBRARY <target> SUITE <gtest suite> ROWS <n>
#                      MIN_EXPORTED <n> [SOURCES <more tests of the library>])
# The export-table test of one library (testing/export_table_test.cpp): every
# row of its table by name and by ordinal through the built library, loaded
# as a caller loads it.
function(zarn_add_export_test name)
  cmake_parse_arguments(arg "" "LIBRARY;SUITE;ROWS;MIN_EXPORTED" "SOURCES" ${ARGN})
  get_target_property(export_dir ${arg_LIBRARY} ZARN_EXPORT_DIR)
  get_target_property(output_name ${arg_LIBRARY} OUTPUT_NAME)
  zarn_add_gtest(${name}
    SOURCES ${CMAKE_SOURCE_DIR}/testing/export_table_test.cpp ${arg_SOURCES}
    LIBS zarn_platform)
  target_include_directories(${name} PRIVATE ${export_dir})
  target_compile_definitions(${name} PRIVATE
    EXPORT_SUITE=${arg_SUITE}
    EXPORT_DLL_NAME=L"${output_name}.dll"
    EXPORT_ROWS="${arg_LIBRARY}_export_rows.inc"
    EXPORT_ROW_COUNT=${arg_ROWS}
    EXPORT_MIN_EXPORTED=${arg_MIN_EXPORTED})
  add_dependencies(${name} ${arg_LIBRARY})
endfunction()

# zarn_export_library(<target> NAME64 <name> NAME32 <name> TABLE <exports file>
#                     SOURCES <files> ARCHIVES <static libraries>)
# A shared library named as the product names it (NAME32 in 32-bit builds,
# NAME64 elsewhere; the name also in <target>_NAME), holding the whole of
# each archive and exporting what the table lists.
function(zarn_export_library target)
  cmake_parse_arguments(arg "" "NAME64;NAME32;TABLE" "SOURCES;ARCHIVES" ${ARGN})
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(name ${arg_NAME64})
  else()
    set(name ${arg_NAME32})
  endif()
  add_library(${target} SHARED ${arg_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name})
  if(WIN32)
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
  endif()
  foreach(archive IN LISTS arg_ARCHIVES)
    target_link_libraries(${target} PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,${archive}>)
  endforeach()
  zarn_exports(${target} TABLE ${arg_TABLE} DLL_NAME ${name}.dll)
  set(${target}_NAME ${name} PARENT_SCOPE)
endfunction()
