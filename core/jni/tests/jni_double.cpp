/*
 * Stands in for a Java VM in tests by filling a JNI function table with functions that work on
 * plain C++ objects. The Env constructor installs the table and makes itself the current instance,
 * which the table's functions reach through self, so the Env built last serves the calls.
 * References are simply Object addresses. Taking elements, characters or local references is
 * recorded and releasing them undoes the record, so leftovers, asked after a native has returned,
 * tells what it failed to give back.
 */
#include "jni_double.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace jni_double {

namespace {

Env& self(JNIEnv* env);
// A reference is the Object's own address, so it must be non-null and come from an Env that still
// exists.
Object& of(jobject reference) { return *reinterpret_cast<Object*>(reference); }

// Only the addresses of these two serve, as distinct method ids; their values are not read.
char method_set_length;
char method_append;

// Java's modified UTF-8 (no supplementary form, zero as C0 80) and back.
std::string modified_utf8(const std::u16string& chars) {
  std::string out;
  for (char16_t c : chars) {
    // Zero fails this test and takes the two-byte form C0 80, so the result holds no zero byte
    // that would end a C string early. U+0451 becomes D1 91.
    if (c != 0 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // U+20AC becomes E2 82 AC. Each half of a surrogate pair also lands here, so a supplementary
      // character takes six bytes.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string from_modified_utf8(const char* text) {
  std::u16string out;
  // Bytes are read as unsigned, or those from 0x80 up would compare as negative where char is
  // signed. The text must be well formed: continuation bytes are not checked.
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0;) {
    if (*p < 0x80) {
      out += static_cast<char16_t>(*p++);
    } else if ((*p & 0xE0) == 0xC0) {
      out += static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
      p += 2;
    } else {
      out += static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
      p += 3;
    }
  }
  return out;
}

}  // namespace

struct Functions {
  // Counts calls made while an exception is pending, without stopping them. The release functions,
  // DeleteLocalRef and the exception functions skip it, because JNI allows them in that state.
  static void note(JNIEnv* env) {
    if (self(env).pending_) ++self(env).calls_while_pending_;
  }
  static jsize JNICALL GetArrayLength(JNIEnv* env, jarray array) {
    note(env);
    const Object& o = of(array);
    // Any kind other than byte or int array is measured by its longs.
    return static_cast<jsize>(o.kind == Object::byte_array ? o.bytes.size()
                              : o.kind == Object::int_array ? o.ints.size()
                                                            : o.longs.size());
  }
  static jbyte* JNICALL GetByteArrayElements(JNIEnv* env, jbyteArray array, jboolean* is_copy) {
    note(env);
    Env& e = self(env);
    // A countdown to one failure: with 2, the first call lowers it to 1 and succeeds, the second
    // reaches 0 and fails. Nothing is counted as taken then, so nothing needs releasing.
    if (e.fail_elements_ > 0 && --e.fail_elements_ == 0) {
      e.pending_ = true;
      return nullptr;
    }
    if (is_copy != nullptr) *is_copy = JNI_TRUE;
    const std::vector<jbyte>& bytes = of(array).bytes;
    auto* copy = new jbyte[bytes.size() + 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    ++e.elements_out_;
    return copy;
  }
  static void JNICALL ReleaseByteArrayElements(JNIEnv* env, jbyteArray array, jbyte* elements, jint mode) {
    Env& e = self(env);
    std::vector<jbyte>& bytes = of(array).bytes;
    // Mode 0 copies back and frees, JNI_COMMIT copies back and keeps the buffer, JNI_ABORT frees
    // and loses the changes. As the elements are a copy, a wrong mode shows up in the array.
    if (mode != JNI_ABORT) std::copy(elements, elements + bytes.size(), bytes.begin());
    if (mode != JNI_COMMIT) {
      delete[] elements;
      --e.elements_out_;
    }
  }
  static void JNICALL GetIntArrayRegion(JNIEnv* env, jintArray array, jsize start, jsize count, jint* out) {
    note(env);
    // start and count must lie within the array; unlike a VM, this raises no exception.
    std::copy_n(of(array).ints.begin() + start, count, out);
  }
  static void JNICALL SetIntArrayRegion(JNIEnv* env, jintArray array, jsize start, jsize count, const jint* in) {
    note(env);
    std::copy_n(in, count, of(array).ints.begin() + start);
  }
  static void JNICALL GetLongArrayRegion(JNIEnv* env, jlongArray array, jsize start, jsize count, jlong* out) {
    note(env);
    std::copy_n(of(array).longs.begin() + start, count, out);
  }
  static void JNICALL SetLongArrayRegion(JNIEnv* env, jlongArray array, jsize start, jsize count, const jlong* in) {
    note(env);
    std::copy_n(in, count, of(array).longs.begin() + start);
  }
  static const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring string, jboolean* is_copy) {
    note(env);
    if (is_copy != nullptr) *is_copy = JNI_TRUE;
    const std::string utf8 = modified_utf8(of(string).chars);
    auto* copy = new char[utf8.size() + 1];
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    ++self(env).chars_out_;
    return copy;
  }
  static void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring, const char* chars) {
    delete[] chars;
    --self(env).chars_out_;
  }
  static jsize JNICALL GetStringLength(JNIEnv* env, jstring string) {
    note(env);
    return static_cast<jsize>(of(string).chars.size());
  }
  static void JNICALL GetStringRegion(JNIEnv* env, jstring string, jsize start, jsize count, jchar* out) {
    note(env);
    std::copy_n(of(string).chars.begin() + start, count, out);
  }
  static jstring JNICALL NewStringUTF(JNIEnv* env, const char* text) {
    note(env);
    Env& e = self(env);
    Object* made = e.make(Object::string);
    made->chars = from_modified_utf8(text);
    // The new string counts as a local reference until DeleteLocalRef, unlike strings that a test
    // makes with Env::string.
    return static_cast<jstring>(e.local(made));
  }
  static jclass JNICALL GetObjectClass(JNIEnv* env, jobject) {
    note(env);
    Env& e = self(env);
    return static_cast<jclass>(e.local(e.make(Object::class_object)));
  }
  static jmethodID JNICALL GetMethodID(JNIEnv* env, jclass, const char* name, const char* signature) {
    note(env);
    if (std::strcmp(name, "setLength") == 0 && std::strcmp(signature, "(I)V") == 0)
      return reinterpret_cast<jmethodID>(&method_set_length);
    if (std::strcmp(name, "append") == 0 && std::strcmp(signature, "(Ljava/lang/String;)Ljava/lang/StringBuffer;") == 0)
      return reinterpret_cast<jmethodID>(&method_append);
    self(env).pending_ = true;  // NoSuchMethodError
    return nullptr;
  }
  // The C++ JNIEnv calls the va_list forms.
  static void JNICALL CallVoidMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
    note(env);
    if (method == reinterpret_cast<jmethodID>(&method_set_length))
      of(object).chars.resize(static_cast<std::size_t>(va_arg(args, jint)));
  }
  static jobject JNICALL CallObjectMethodV(JNIEnv* env, jobject object, jmethodID method, va_list args) {
    note(env);
    if (method != reinterpret_cast<jmethodID>(&method_append)) return nullptr;
    of(object).chars += of(va_arg(args, jobject)).chars;
    // append returns its own object, but as a further local reference that the caller must delete
    // too.
    return self(env).local(&of(object));
  }
  static void JNICALL DeleteLocalRef(JNIEnv* env, jobject reference) {
    auto& locals = self(env).locals_;
    auto found = std::find(locals.begin(), locals.end(), reinterpret_cast<Object*>(reference));
    // Removes one entry only, since the same object may be listed several times. The Object itself
    // stays alive in objects_.
    if (found != locals.end()) locals.erase(found);
  }
  static jboolean JNICALL ExceptionCheck(JNIEnv* env) { return self(env).pending_ ? JNI_TRUE : JNI_FALSE; }
  static void JNICALL ExceptionClear(JNIEnv* env) { self(env).pending_ = false; }
};

namespace {

Env* current = nullptr;
Env& self(JNIEnv*) { return *current; }

}  // namespace

Env::Env() {
  current = this;
  table_.GetArrayLength = Functions::GetArrayLength;
  table_.GetByteArrayElements = Functions::GetByteArrayElements;
  table_.ReleaseByteArrayElements = Functions::ReleaseByteArrayElements;
  table_.GetIntArrayRegion = Functions::GetIntArrayRegion;
  table_.SetIntArrayRegion = Functions::SetIntArrayRegion;
  table_.GetLongArrayRegion = Functions::GetLongArrayRegion;
  table_.SetLongArrayRegion = Functions::SetLongArrayRegion;
  table_.GetStringUTFChars = Functions::GetStringUTFChars;
  table_.ReleaseStringUTFChars = Functions::ReleaseStringUTFChars;
  table_.GetStringLength = Functions::GetStringLength;
  table_.GetStringRegion = Functions::GetStringRegion;
  table_.NewStringUTF = Functions::NewStringUTF;
  table_.GetObjectClass = Functions::GetObjectClass;
  table_.GetMethodID = Functions::GetMethodID;
  table_.CallVoidMethodV = Functions::CallVoidMethodV;
  table_.CallObjectMethodV = Functions::CallObjectMethodV;
  table_.DeleteLocalRef = Functions::DeleteLocalRef;
  table_.ExceptionCheck = Functions::ExceptionCheck;
  table_.ExceptionClear = Functions::ExceptionClear;
  env_.functions = &table_;
}

Object* Env::make(Object::Kind kind) {
  // Each Object is allocated on its own, so its address stays valid as a reference when objects_
  // grows.
  objects_.push_back(std::make_unique<Object>());
  objects_.back()->kind = kind;
  return objects_.back().get();
}

jobject Env::local(Object* object) {
  locals_.push_back(object);
  return reinterpret_cast<jobject>(object);
}

// Does not go through local, so a test's own arguments are not reported as leftovers; the other
// makers below do the same.
jbyteArray Env::bytes(const std::vector<std::uint8_t>& value) {
  Object* o = make(Object::byte_array);
  o->bytes.assign(value.begin(), value.end());
  return reinterpret_cast<jbyteArray>(o);
}

jintArray Env::ints(std::size_t count, jint value) {
  Object* o = make(Object::int_array);
  o->ints.assign(count, value);
  return reinterpret_cast<jintArray>(o);
}

jlongArray Env::longs(std::size_t count, jlong value) {
  Object* o = make(Object::long_array);
  o->longs.assign(count, value);
  return reinterpret_cast<jlongArray>(o);
}

jstring Env::string(const std::u16string& value) {
  Object* o = make(Object::string);
  o->chars = value;
  return reinterpret_cast<jstring>(o);
}

jobject Env::string_buffer(const std::u16string& value) {
  Object* o = make(Object::string_buffer);
  o->chars = value;
  return reinterpret_cast<jobject>(o);
}

std::vector<std::uint8_t> Env::bytes_of(jobject array) {
  const std::vector<jbyte>& bytes = object(array).bytes;
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string Env::leftovers() const {
  std::string out;
  // Tests for nonzero, not for positive, so a double release, which gives -1, is reported as well.
  // An empty result means that everything balanced.
  if (elements_out_ != 0) out += std::to_string(elements_out_) + " array elements not released; ";
  if (chars_out_ != 0) out += std::to_string(chars_out_) + " string characters not released; ";
  if (!locals_.empty()) out += std::to_string(locals_.size()) + " local references not deleted; ";
  if (calls_while_pending_ != 0) out += std::to_string(calls_while_pending_) + " calls with an exception pending; ";
  if (pending_) out += "an exception pending; ";
  return out;
}

}  // namespace jni_double
