# Native links through mold (Debian's package, scripts/install-deps.sh),
# three times faster than GNU ld on the sanitized test programs; without it
# the toolchain's own linker links as before. (Debian's MinGW compilers
# ignore -fuse-ld=lld, and their links are not where the time goes.)
if(NOT WIN32)
  find_program(ZARN_MOLD ld.mold)
  if(ZARN_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()
