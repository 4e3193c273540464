#include "core/jni/java_call.h"

#include <cstring>

#include "core/jni/codepages.h"
#include "platform/secure_wipe.h"

namespace jni {

namespace {

void wipe(std::string& text) {
  if (!text.empty()) platform::secure_wipe(&text[0], text.size());
}

// A Java String's modified UTF-8, copied; false when JNI raised.
bool utf8_of(Call& call, jstring string, std::string* out) {
  JNIEnv* env = call.env();
  const char* chars = env->GetStringUTFChars(string, nullptr);
  if (chars == nullptr) {
    if (!call.raised()) call.fail(code_no_memory);
    return false;
  }
  out->assign(chars);
  env->ReleaseStringUTFChars(string, chars);
  return true;
}

}  // namespace

Holder::Holder(Call& call) : call_(call) {
  if (call.count_ < Call::max_holders)
    call.holders_[call.count_++] = this;
  else
    call.fail(code_param);  // a native with more arguments than a call holds: a defect, refused
}

bool Call::raised() {
  if (!env_->ExceptionCheck()) return false;
  env_->ExceptionClear();
  fail(code_no_memory);
  return true;
}

Bytes::Bytes(Call& call, jbyteArray array) : Holder(call), array_(array) {
  if (array == nullptr || !call.ok()) return;
  JNIEnv* env = call.env();
  length_ = env->GetArrayLength(array);
  data_ = reinterpret_cast<std::uint8_t*>(env->GetByteArrayElements(array, nullptr));
  if (data_ == nullptr) {
    length_ = 0;
    if (!call.raised()) call.fail(code_no_memory);
  }
}

const void* Bytes::in(int length) {
  if (length < 0 || length > length_) call_.fail(code_buffer);
  return data_;
}

void* Bytes::fixed(int size) {
  if (array_ != nullptr && length_ < size) call_.fail(code_buffer);
  return data_;
}

const char* Bytes::c_string() {
  if (array_ == nullptr) return nullptr;
  if (!copied_) {
    copy_.assign(reinterpret_cast<const char*>(data_), static_cast<std::size_t>(length_));
    copy_.resize(std::strlen(copy_.c_str()));
    copied_ = true;
  }
  return copy_.c_str();
}

void Bytes::release(bool) {
  wipe(copy_);
  if (data_ != nullptr) call_.env()->ReleaseByteArrayElements(array_, reinterpret_cast<jbyte*>(data_), 0);
  data_ = nullptr;
}

IntCell::IntCell(Call& call, jintArray array, Need need) : Holder(call), array_(array) {
  if (!call.ok()) return;
  if (array == nullptr) {
    if (need == required) call.fail(code_buffer);
    return;
  }
  JNIEnv* env = call.env();
  if (env->GetArrayLength(array) < 1) {
    call.fail(code_buffer);
    array_ = nullptr;
    return;
  }
  jint element = 0;
  env->GetIntArrayRegion(array, 0, 1, &element);
  if (call.raised()) array_ = nullptr;
  value_ = original_ = element;
}

void IntCell::release(bool called) {
  if (!called || array_ == nullptr || value_ == original_) return;
  const jint element = value_;
  call_.env()->SetIntArrayRegion(array_, 0, 1, &element);
  call_.raised();
}

HandleCell::HandleCell(Call& call, jlongArray array) : Holder(call), array_(array) {
  if (!call.ok()) return;
  JNIEnv* env = call.env();
  if (array == nullptr || env->GetArrayLength(array) < 1) {
    call.fail(code_buffer);
    array_ = nullptr;
    return;
  }
  env->GetLongArrayRegion(array, 0, 1, &original_);
  if (call.raised()) array_ = nullptr;
  value_ = static_cast<cr_handle>(original_);
}

void HandleCell::release(bool called) {
  const jlong element = static_cast<jlong>(value_);
  if (!called || array_ == nullptr || element == original_) return;
  call_.env()->SetLongArrayRegion(array_, 0, 1, &element);
  call_.raised();
}

Output::Output(Call& call, jbyteArray array, jintArray length, IntCell::Need need)
    : bytes_(call, array), length_(call, length, need) {}

int* Output::size() {
  int* cell = length_.get();
  if (cell != nullptr) *cell = bytes_.length();
  return cell;
}

AnsiString::AnsiString(Call& call, jstring string) : NarrowString(call) {
  if (string == nullptr || !call.ok() || !utf8_of(call, string, &text_)) return;
  null_ = false;
  const std::size_t dropped = utf8_to_cp1251(&text_[0], &text_[0]);
  text_.resize(std::strlen(text_.c_str()));
  if (dropped != 0) call.fail(code_param);  // without the character it names another file
}

NarrowString::~NarrowString() { wipe(text_); }

bool jstring_to_oem(Call& call, jstring string, std::string* out) {
  if (!utf8_of(call, string, out)) return false;
  utf8_to_cp1251(&(*out)[0], &(*out)[0]);
  out->resize(std::strlen(out->c_str()));
  cp1251_to_cp866(&(*out)[0]);
  return true;
}

jstring oem_to_jstring(Call& call, const char* text) {
  const std::string utf8 = cp866_to_utf8(text);
  jstring made = call.env()->NewStringUTF(utf8.c_str());
  if (made == nullptr && !call.raised()) call.fail(code_no_memory);
  return made;
}

OemString::OemString(Call& call, jstring string) : NarrowString(call) {
  if (string == nullptr || !call.ok()) return;
  null_ = !jstring_to_oem(call, string, &text_);
}

WideString::WideString(Call& call, jstring string) : Holder(call) {
  if (string == nullptr || !call.ok()) return;
  JNIEnv* env = call.env();
  const jsize length = env->GetStringLength(string);
  if (length > max_chars) {
    call.fail(code_param);
    return;
  }
  jchar units[max_chars];
  env->GetStringRegion(string, 0, length, units);
  if (call.raised()) return;
  null_ = false;
  for (jsize i = 0; i < length; ++i) {
    const std::uint32_t unit = units[i];
    if (sizeof(wchar_t) == 2 || unit < 0xD800 || unit > 0xDFFF) {
      text_ += static_cast<wchar_t>(unit);
    } else if (unit < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      text_ += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      call.fail(code_param);  // a lone surrogate names no file here
      return;
    }
  }
}

TextOut::TextOut(Call& call, jobject buffer, Encoding encoding, int capacity)
    : Holder(call), buffer_(buffer), encoding_(encoding), size_(capacity < max_capacity ? capacity : max_capacity) {
  if (buffer == nullptr) call.fail(code_buffer);
}

TextOut::~TextOut() { platform::secure_wipe(text_, sizeof text_); }

void TextOut::release(bool called) {
  if (!called || keep_ || buffer_ == nullptr) return;
  std::string text;
  if (encoding_ == lists) {
    // Each text of the list on a line of its own.
    for (const char* at = text_; *at != '\0' && at < text_ + max_capacity; at += std::strlen(at) + 1) {
      if (!text.empty()) text += '\n';
      text += at;
    }
  } else {
    text = text_;
  }
  JNIEnv* env = call_.env();
  jstring string = nullptr;
  if (encoding_ == oem) {
    string = oem_to_jstring(call_, text.c_str());
  } else {
    std::string utf8 = cp1251_to_utf8(text.c_str());
    string = env->NewStringUTF(utf8.c_str());
    if (string == nullptr && !call_.raised()) call_.fail(code_no_memory);
    wipe(utf8);
  }
  wipe(text);
  if (string == nullptr) return;
  jclass type = env->GetObjectClass(buffer_);
  const jmethodID set_length = env->GetMethodID(type, "setLength", "(I)V");
  const jmethodID append =
      set_length == nullptr ? nullptr : env->GetMethodID(type, "append", "(Ljava/lang/String;)Ljava/lang/StringBuffer;");
  env->DeleteLocalRef(type);
  if (append == nullptr) {
    if (!call_.raised()) call_.fail(code_no_memory);
  } else {
    env->CallVoidMethod(buffer_, set_length, 0);
    if (!call_.raised()) {
      jobject same = env->CallObjectMethod(buffer_, append, string);
      if (!call_.raised() && same != nullptr) env->DeleteLocalRef(same);
    }
  }
  env->DeleteLocalRef(string);
}

}  // namespace jni
