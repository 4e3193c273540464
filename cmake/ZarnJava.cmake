# The JDK of the build machine (Debian openjdk-17-jdk-headless, installed
# by scripts/install-deps.sh): javac compiles the Java classes and writes
# the natives' header, jni.h declares them. Cross builds use the same host
# JDK for both.
#   ZARN_JDK_HOME  the JDK's folder
#   ZARN_JAVAC, ZARN_JAVA
if(NOT ZARN_JDK_HOME)
  file(GLOB jdk_homes /usr/lib/jvm/java-17-openjdk-*)
  list(SORT jdk_homes)
  foreach(home IN LISTS jdk_homes)
    if(EXISTS ${home}/bin/javac AND EXISTS ${home}/include/jni.h)
      set(found_home ${home})
      break()
    endif()
  endforeach()
  if(NOT found_home)
    message(FATAL_ERROR "No JDK 17 in /usr/lib/jvm: run scripts/install-deps.sh (openjdk-17-jdk-headless)")
  endif()
  set(ZARN_JDK_HOME ${found_home} CACHE PATH "The JDK the Java binding is built and tested with")
endif()
set(ZARN_JAVAC ${ZARN_JDK_HOME}/bin/javac)
set(ZARN_JAVA ${ZARN_JDK_HOME}/bin/java)
