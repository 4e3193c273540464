# Native links through mold (Debian's package, scripts/install-deps.sh),
# three times faster than GNU ld on the sanitized test programs; without it
# the toolchain's own linker links as before.
if(NOT WIN32)
  find_program(ZARN_MOLD ld.mold)
  if(ZARN_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# Windows test programs link through lld (Debian's package): GNU ld takes
# three to four seconds of CPU for each, the static C++ runtime included, a
# sixth of the 64-bit tree's build; lld an eighth of that. Debian's MinGW
# compiler driver runs its configured linker whatever -fuse-ld says, so the
# test programs' links name, through -B, a collect2 of this tree's own that
# hands the same arguments to ld.lld. The deliverables keep GNU ld: their
# export tables (ordinals, stdcall fix-ups) are what the export checks read.
# ZARN_TEST_LINK_OPTIONS is empty without lld.
set(ZARN_TEST_LINK_OPTIONS "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_program(ZARN_LLD ld.lld)
  if(ZARN_LLD)
    set(driver_dir ${CMAKE_BINARY_DIR}/lld-driver)
    file(WRITE ${driver_dir}/collect2 "#!/bin/sh\nexec '${ZARN_LLD}' \"$@\"\n")
    file(CHMOD ${driver_dir}/collect2 PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(ZARN_TEST_LINK_OPTIONS -B${driver_dir}/)
  endif()
endif()
