// One native call of the Java binding and the holders of its arguments.
// Each holder takes its Java argument when it is made (array length and
// elements, a String's characters in the code page the core wants, a
// cell's element 0), checks it, and gives it back when the call ends:
// arrays copied back and released, cells written, StringBuffers filled
// with the core's text. A native makes its holders, then returns
// call.run(the cr_ call): the core runs only when every check passed and
// no JNI call raised, and every holder is released in any case.
//
// Codes: a check that fails is 49 (32 for a String that cannot become the
// path or text the core needs); a JNI call that raised is cleared and
// answered with 1, so that no native returns with an exception pending.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cr_api.h"

namespace jni {

constexpr cr_result code_buffer = 49;
constexpr cr_result code_param = 32;
constexpr cr_result code_no_memory = 1;

// The core's handle in a Java long: its low 32 bits, sign-extended.
inline cr_handle handle(jlong value) { return static_cast<cr_handle>(static_cast<std::int32_t>(value)); }

class Call;

class Holder {
 public:
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

 protected:
  explicit Holder(Call& call);
  ~Holder() = default;
  friend class Call;
  // Gives the argument back; `called` tells whether the core ran.
  virtual void release(bool called) = 0;
  Call& call_;
};

class Call {
 public:
  explicit Call(JNIEnv* env) : env_(env) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  JNIEnv* env() const { return env_; }
  bool ok() const { return failure_ == 0; }
  // The first failure is the answer.
  void fail(cr_result code) {
    if (failure_ == 0) failure_ = code;
  }
  // After a JNI call that may raise: false (and the call failed with 1)
  // when it did; the exception is cleared.
  bool raised();

  template <typename Core>
  jint run(Core core) {
    cr_result result = 0;
    const bool called = ok();
    if (called) result = core();
    for (int i = count_ - 1; i >= 0; --i) holders_[i]->release(called);
    return called && ok() ? result : failure_ != 0 ? failure_ : result;
  }

 private:
  friend class Holder;
  static constexpr int max_holders = 12;
  JNIEnv* env_;
  cr_result failure_ = 0;
  Holder* holders_[max_holders] = {};
  int count_ = 0;
};

// byte[]: null is a null pointer and length 0.
class Bytes : public Holder {
 public:
  Bytes(Call& call, jbyteArray array);
  ~Bytes() = default;

  std::uint8_t* data() const { return data_; }
  int length() const { return length_; }
  // An input of `length` bytes: 49 when it is negative or more than the
  // array holds.
  const void* in(int length);
  // A fixed number of bytes the core reads or writes without a length:
  // 49 for a shorter array; null stays null.
  void* fixed(int size);
  // The bytes as a C string, copied with a terminating zero (the array
  // need not hold one); null stays null.
  const char* c_string();

 protected:
  void release(bool called) override;

 private:
  jbyteArray array_;
  std::uint8_t* data_ = nullptr;
  int length_ = 0;
  std::string copy_;
  bool copied_ = false;
};

// int[] and long[] cells: element 0 in and out.
class IntCell : public Holder {
 public:
  enum Need { required, optional };
  IntCell(Call& call, jintArray array, Need need = required);
  ~IntCell() = default;
  // Null for an optional cell that is null.
  int* get() { return array_ != nullptr ? &value_ : nullptr; }
  int value() const { return value_; }

 protected:
  void release(bool called) override;

 private:
  jintArray array_;
  int value_ = 0;
  int original_ = 0;
};

class HandleCell : public Holder {
 public:
  HandleCell(Call& call, jlongArray array);
  ~HandleCell() = default;
  cr_handle* get() { return &value_; }

 protected:
  void release(bool called) override;

 private:
  jlongArray array_;
  cr_handle value_ = 0;
  jlong original_ = 0;
};

// A byte[] output with its length cell: the array's length is the capacity
// the core gets, the produced or needed length comes back in the cell.
class Output {
 public:
  Output(Call& call, jbyteArray array, jintArray length, IntCell::Need need = IntCell::required);
  void* data() const { return bytes_.data(); }
  int* size();

 private:
  Bytes bytes_;
  IntCell length_;
};

// Strings: null stays null.
// A string in a one-byte code page, wiped when the native ends.
class NarrowString : public Holder {
 public:
  const char* get() const { return null_ ? nullptr : text_.c_str(); }
  int length() const { return static_cast<int>(text_.size()); }

 protected:
  explicit NarrowString(Call& call) : Holder(call) {}
  ~NarrowString();
  void release(bool) override {}

  std::string text_;
  bool null_ = true;
};

class AnsiString : public NarrowString {  // 1251: paths, folders, passwords
 public:
  AnsiString(Call& call, jstring string);
};

class OemString : public NarrowString {  // 866: key identifiers and names
 public:
  OemString(Call& call, jstring string);
};

// A path for the wide exports, taken as UTF-16: 32 over 1024 characters.
class WideString : public Holder {
 public:
  static constexpr int max_chars = 1024;
  WideString(Call& call, jstring string);
  ~WideString() = default;
  const wchar_t* get() const { return null_ ? nullptr : text_.c_str(); }

 protected:
  void release(bool) override {}

 private:
  std::wstring text_;
  bool null_ = true;
};

// A StringBuffer the core's text goes into: 49 when it is null. The core
// writes into a buffer of the binding's own (empty at first); when the core
// ran, the StringBuffer is cleared and gets the text, also after a failure.
class TextOut : public Holder {
 public:
  enum Encoding {
    oem,    // 866: identifiers
    raw,    // 1251 as the core keeps it: the banner, generated passwords
    lists,  // 1251 texts each ended by a zero, the list by one more: one a line
  };
  static constexpr int default_capacity = 100;
  TextOut(Call& call, jobject buffer, Encoding encoding, int capacity = default_capacity);
  ~TextOut();
  char* data() { return text_; }
  int* size() { return &size_; }
  // Leaves the StringBuffer as it is, whatever the core does.
  void keep() { keep_ = true; }

 protected:
  void release(bool called) override;

 private:
  static constexpr int max_capacity = 200;
  jobject buffer_;
  Encoding encoding_;
  int size_;
  bool keep_ = false;
  char text_[max_capacity + 1] = {};
};

// The characters of a (non-null) Java String in 866, in a copy of the
// call's own; false, with the call failed, when JNI could not give them.
bool jstring_to_oem(Call& call, jstring string, std::string* out);
// A new Java String from a NUL-terminated 866 text; null, with the call
// failed, when JNI could not make it.
jstring oem_to_jstring(Call& call, const char* text);

}  // namespace jni
