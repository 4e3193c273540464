/* The machine-dependent part of jni.h for the MinGW builds of the core:
 * the JDK here ships only the Linux one, whose jlong is `long` (32 bits on
 * Windows). Windows' JNI calls natives with __stdcall; the natives are
 * exported through the .def file, so JNIEXPORT adds nothing. */
#ifndef ZARN_JNI_MD_H
#define ZARN_JNI_MD_H

#include <stdint.h>

#define JNIEXPORT
#define JNIIMPORT
#define JNICALL __stdcall

typedef int32_t jint;
typedef int64_t jlong;
typedef signed char jbyte;

#endif
