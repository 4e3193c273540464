// A JNIEnv that stands in for a Java virtual machine where there is none
// (under Wine): byte[], int[], long[], String and StringBuffer objects of
// its own, the JNI functions the binding uses, an exception it can be told
// to raise, and a record of what a native left behind (elements and
// characters not released, local references not deleted, JNI calls made
// while an exception was pending).
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jni_double {

struct Object {
  enum Kind { byte_array, int_array, long_array, string, string_buffer, class_object } kind;
  std::vector<jbyte> bytes;
  std::vector<jint> ints;
  std::vector<jlong> longs;
  std::u16string chars;  // String and StringBuffer
};

class Env {
 public:
  Env();
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  JNIEnv* env() { return &env_; }

  jbyteArray bytes(const std::vector<std::uint8_t>& value);
  jintArray ints(std::size_t count, jint value = 0);
  jlongArray longs(std::size_t count, jlong value = 0);
  jstring string(const std::u16string& value);
  jobject string_buffer(const std::u16string& value = u"");

  Object& object(jobject reference) { return *reinterpret_cast<Object*>(reference); }
  std::vector<std::uint8_t> bytes_of(jobject array);

  // The GetByteArrayElements after `skipped` more returns null with
  // OutOfMemoryError pending.
  void fail_elements(int skipped = 0) { fail_elements_ = skipped + 1; }

  // What the last native left behind; empty when it cleaned up.
  std::string leftovers() const;
  bool exception_pending() const { return pending_; }

 private:
  friend struct Functions;
  Object* make(Object::Kind kind);
  jobject local(Object* object);

  JNINativeInterface_ table_{};
  JNIEnv env_{};
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> locals_;
  int elements_out_ = 0;
  int chars_out_ = 0;
  int calls_while_pending_ = 0;
  bool pending_ = false;
  int fail_elements_ = 0;
};

}  // namespace jni_double
