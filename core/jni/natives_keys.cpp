// Java natives: carrier pages, the main key, signature keys, the master key.
//
// Where the Java parameters name what the core's functions call otherwise:
// the "extra" array and its length cell of the key generators are the key
// path (read as a C string) and the reserved argument, and their "key
// data" array is the ROM-identifier buffer; the key data and its int of the
// key loaders are the key path (a C string) and the reserved argument, or
// the record flag of the _ext forms, whose -1 makes the array a 64-byte
// in-memory key.
#include "core/jni/java_call.h"
#include "torvex_Zarn4.h"

using jni::AnsiString;
using jni::Bytes;
using jni::Call;
using jni::HandleCell;
using jni::IntCell;
using jni::OemString;
using jni::Output;
using jni::TextOut;
using jni::handle;

namespace {

// The value shares a parameter with ordinary record flags, so it has a meaning only where
// key_path_or_image is called with `flag_allowed` true.
constexpr int in_memory_key_flag = -1;
constexpr int in_memory_key_size = 64;

// The key path of a key loader: a C string, or with the record flag -1 the
// 64-byte key itself. Null key data passes null.
const char* key_path_or_image(Bytes& key, int flag, bool flag_allowed) {
  // This test has to come before in(), which would otherwise take the -1 as a count. The key is
  // fetched with fixed(64) and not c_string(), because raw key bytes may contain a zero or lack a
  // terminating one. The cast to char only satisfies the shared return type; the core recognises
  // the key by the flag, which the callers pass on unchanged.
  if (flag_allowed && flag == in_memory_key_flag) return static_cast<const char*>(key.fixed(in_memory_key_size));
  // The caller's int goes through in() as a count, although the core receives it as a reserved
  // argument or record flag. The returned pointer is dropped, since the path is taken from
  // c_string(). With `flag_allowed` false even -1 comes this way.
  key.in(flag);
  return key.c_string();
}

// A generated password goes into the binding's 100-byte buffer only with a
// key path array; without one the core gets neither.
struct Generation {
  // The password is the first parameter but its holder is built last, since members are
  // initialised in the order in which they are declared below.
  Generation(Call& call, jobject password, jbyteArray key_path, jintArray reserved)
      : path(call, key_path), reserved_cell(call, reserved), text(call, password, TextOut::raw) {
    // This is the same case in which password() and password_size() return null. The two
    // conditions belong together: if one changes, the other has to follow.
    if (key_path == nullptr) text.keep();
  }
  // Both accessors look at the path array, not at the password object, so the core gets the buffer
  // and its size together or neither of them. With a password object but a null path array, for
  // example, both arguments are null.
  char* password() { return path.data() != nullptr ? text.data() : nullptr; }
  int* password_size() { return path.data() != nullptr ? text.size() : nullptr; }
  // The natives read the path and the reserved value straight from these members, but must take
  // the password through the accessors above. Using `text` directly would bypass the null rule.
  Bytes path;
  IntCell reserved_cell;
  TextOut text;
};

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1read_1three_1tm_1page(JNIEnv* env, jclass, jlong context,
                                                                   jbyteArray pages) {
  Call call(env);
  Bytes bytes(call, pages);
  // The size is fixed at 96 bytes by this line alone: Java passes no length and the core receives
  // none. The array needs room for the whole amount.
  void* out = bytes.fixed(96);
  return call.run([&] { return cr_read_three_tm_page(handle(context), out); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1get_1tm_1number(JNIEnv* env, jclass, jlong context, jbyteArray rom_id,
                                                             jintArray rom_length) {
  Call call(env);
  // ROM identifiers are bound with IntCell::optional in this file wherever they appear, unlike the
  // other byte outputs, such as the key image or the master key.
  Output out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] { return cr_get_tm_number(handle(context), out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1read_1tm(JNIEnv* env, jclass, jbyteArray page, jintArray length) {
  Call call(env);
  // This native takes no context handle, and neither do the three that follow. Only the buffer and
  // its length cell go to the core.
  Output out(call, page, length);
  return call.run([&] { return cr_read_tm(out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1write_1tm(JNIEnv* env, jclass, jbyteArray page, jint length) {
  Call call(env);
  Bytes bytes(call, page);
  const void* in = bytes.in(length);
  // The pointer is held as const, but the parameter of cr_write_tm is not, so the cast removes
  // const for the type's sake. cr_write_tmkey takes the const pointer as it is.
  return call.run([&] { return cr_write_tm(const_cast<void*>(in), length); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1read_1tmkey(JNIEnv* env, jclass, jbyteArray key, jintArray length) {
  Call call(env);
  Output out(call, key, length);
  return call.run([&] { return cr_read_tmkey(out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1write_1tmkey(JNIEnv* env, jclass, jbyteArray key, jint length) {
  Call call(env);
  Bytes bytes(call, key);
  const void* in = bytes.in(length);
  return call.run([&] { return cr_write_tmkey(in, length); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1gk(JNIEnv* env, jclass, jlong context, jstring password,
                                                     jbyteArray image, jintArray image_length, jbyteArray rom_id,
                                                     jintArray rom_length) {
  Call call(env);
  AnsiString pass(call, password);
  Output image_out(call, image, image_length);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] {
    // The password is input, while the image and the ROM identifier are two independent outputs,
    // each with its own size. Keep every data() next to the size() of the same holder.
    return cr_gen_gk(handle(context), pass.get(), image_out.data(), image_out.size(), rom_out.data(), rom_out.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gk_1copy_1tm(JNIEnv* env, jclass, jlong context, jbyteArray record,
                                                          jint length, jbyteArray rom_id, jintArray rom_length) {
  Call call(env);
  Bytes bytes(call, record);
  // The record is input here, so its length is a plain int given by Java. The ROM identifier of
  // the same call is an output and reports its size through a cell.
  const void* in = bytes.in(length);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] { return cr_gk_copy_tm(handle(context), in, length, rom_out.data(), rom_out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gk_1read_1tm(JNIEnv* env, jclass, jlong context, jbyteArray key,
                                                          jintArray key_length, jbyteArray sbox,
                                                          jintArray sbox_length, jbyteArray rom_id,
                                                          jintArray rom_length) {
  Call call(env);
  // Three outputs are bound in the order of the Java parameters. The key and the sbox use the
  // default treatment of the length cell; only the ROM identifier is marked optional.
  Output key_out(call, key, key_length);
  Output sbox_out(call, sbox, sbox_length);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] {
    return cr_gk_read_tm(handle(context), key_out.data(), key_out.size(), sbox_out.data(), sbox_out.size(),
                         rom_out.data(), rom_out.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1elgkey(JNIEnv* env, jclass, jlong context, jobject password,
                                                         jbyteArray key_path, jintArray reserved, jlongArray pubkey,
                                                         jstring id, jbyteArray rom_id, jintArray rom_length) {
  Call call(env);
  // Generation bundles the password, the path and the reserved cell because the first depends on
  // the second: without a path array the core gets no password buffer.
  Generation gen(call, password, key_path, reserved);
  HandleCell pub(call, pubkey);
  // Key identifiers go in through OemString and come back through TextOut::oem, while paths and
  // passwords use AnsiString. The OEM and ANSI code pages differ for non-ASCII letters, so an
  // identifier written with one and read with the other would come back garbled.
  OemString ident(call, id);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] {
    // The reserved argument is an int[] in Java but goes to the core as value(), a plain number,
    // so the core has no way to write into it. The path is fetched as a C string inside the
    // lambda, at the time of the call.
    return cr_gen_elgkey(handle(context), gen.password(), gen.password_size(), gen.path.c_string(),
                         gen.reserved_cell.value(), pub.get(), ident.get(), rom_out.data(), rom_out.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1elgkey_1ext(JNIEnv* env, jclass, jlong context, jstring id,
                                                              jobject password, jbyteArray key_path,
                                                              jintArray reserved, jint slot, jlongArray pubkey,
                                                              jbyteArray rom_id, jintArray rom_length) {
  Call call(env);
  // In the _ext form the identifier stands before the password, in Java as well as in the core.
  // The holders are built in that order too, unlike in cr_gen_elgkey, where it comes after the
  // public key.
  OemString ident(call, id);
  Generation gen(call, password, key_path, reserved);
  HandleCell pub(call, pubkey);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] {
    // `slot` sits between the reserved value and the public key cell. The reserved value and the
    // slot are neighbouring ints, so exchanging them would compile without complaint.
    return cr_gen_elgkey_ext(handle(context), ident.get(), gen.password(), gen.password_size(), gen.path.c_string(),
                             gen.reserved_cell.value(), slot, pub.get(), rom_out.data(), rom_out.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1elgkey_1mk(JNIEnv* env, jclass, jlong context,
                                                             jbyteArray mk_record, jint mk_length,
                                                             jbyteArray key_path, jintArray reserved,
                                                             jlongArray pubkey, jstring id, jbyteArray rom_id,
                                                             jintArray rom_length) {
  Call call(env);
  Bytes record(call, mk_record);
  const void* mk = record.in(mk_length);
  // A master key record replaces the password here, so there is no generated text to suppress and
  // Generation is not needed. The path and the reserved cell are bound directly, and the path
  // reaches the core with no extra condition.
  Bytes path(call, key_path);
  IntCell reserved_cell(call, reserved);
  HandleCell pub(call, pubkey);
  OemString ident(call, id);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] {
    return cr_gen_elgkey_mk(handle(context), mk, mk_length, path.c_string(), reserved_cell.value(), pub.get(),
                            ident.get(), rom_out.data(), rom_out.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1elgkey_1mk_1ext(JNIEnv* env, jclass, jlong context, jstring id,
                                                                  jbyteArray mk_record, jint mk_length,
                                                                  jbyteArray key_path, jintArray reserved, jint slot,
                                                                  jlongArray pubkey, jbyteArray rom_id,
                                                                  jintArray rom_length) {
  Call call(env);
  OemString ident(call, id);
  Bytes record(call, mk_record);
  const void* mk = record.in(mk_length);
  Bytes path(call, key_path);
  IntCell reserved_cell(call, reserved);
  HandleCell pub(call, pubkey);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  return call.run([&] {
    // This call joins both variations: the identifier comes first as in the _ext form, and the
    // record with its length takes the place of the password pair. `mk_length` must be the number
    // given to in() above.
    return cr_gen_elgkey_mk_ext(handle(context), ident.get(), mk, mk_length, path.c_string(), reserved_cell.value(),
                                slot, pub.get(), rom_out.data(), rom_out.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1keypair(JNIEnv* env, jclass, jlong context, jobject password,
                                                          jstring key_path, jlongArray pubkey, jstring id) {
  Call call(env);
  // The password buffer is passed whether or not there is a path. The null rule of Generation
  // covers only the generators whose path is a byte array; here the path is a Java string.
  TextOut pass(call, password, TextOut::raw);
  AnsiString path(call, key_path);
  HandleCell pub(call, pubkey);
  OemString ident(call, id);
  return call.run([&] {
    return cr_gen_keypair(handle(context), pass.data(), pass.size(), path.get(), pub.get(), ident.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1keypair_1mk(JNIEnv* env, jclass, jlong context,
                                                              jbyteArray mk_record, jint mk_length, jstring key_path,
                                                              jlongArray pubkey, jstring id) {
  Call call(env);
  Bytes record(call, mk_record);
  const void* mk = record.in(mk_length);
  // The path is a jstring, so AnsiString converts it. The elgkey generators receive theirs as
  // bytes and read them as a C string, without a conversion from Java text.
  AnsiString path(call, key_path);
  HandleCell pub(call, pubkey);
  OemString ident(call, id);
  return call.run(
      [&] { return cr_gen_keypair_mk(handle(context), mk, mk_length, path.get(), pub.get(), ident.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1masterkey(JNIEnv* env, jclass, jlong context,
                                                            jbyteArray master_key, jintArray length) {
  Call call(env);
  // The new master key goes back to Java as raw bytes, with its size in the cell. No file path is
  // involved in this call.
  Output out(call, master_key, length);
  return call.run([&] { return cr_gen_masterkey(handle(context), out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1install_1masterkey(JNIEnv* env, jclass, jlong context,
                                                                jbyteArray master_key, jint length,
                                                                jbyteArray record, jintArray record_length) {
  Call call(env);
  Bytes key(call, master_key);
  // The master key is input with a plain length, and the record is a separate output with a length
  // cell. The two lengths are unrelated: `length` describes only the key.
  const void* in = key.in(length);
  Output out(call, record, record_length);
  return call.run([&] { return cr_install_masterkey(handle(context), in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1change_1elgkey(JNIEnv* env, jclass, jlong context, jbyteArray rom_id,
                                                            jintArray rom_length) {
  Call call(env);
  Output out(call, rom_id, rom_length, IntCell::optional);
  // No password or path crosses here; apart from the return code, Java receives just the ROM
  // identifier.
  return call.run([&] { return cr_change_elgkey(handle(context), out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1load_1elgkey(JNIEnv* env, jclass, jlong context, jstring password,
                                                          jbyteArray key_path, jint reserved, jbyteArray rom_id,
                                                          jintArray rom_length, jobject id, jlongArray key) {
  Call call(env);
  // Without a key path array the password is treated as null as well, even if Java supplied one.
  // With a password "abc" and a null `key_path`, for example, the holder is built from nullptr and
  // "abc" is never converted.
  AnsiString pass(call, key_path != nullptr ? password : nullptr);
  Bytes path(call, key_path);
  // False means that this loader has no in-memory form. A reserved value of -1 is an ordinary
  // number here, and the array is read as a path.
  const char* path_text = key_path_or_image(path, reserved, false);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  TextOut ident(call, id, TextOut::oem);
  HandleCell out(call, key);
  return call.run([&] {
    // The password goes with its converted length from pass.length(), not a length taken from the
    // Java string. `reserved` is the same int that the helper saw.
    return cr_load_elgkey(handle(context), pass.get(), pass.length(), path_text, reserved, rom_out.data(),
                          rom_out.size(), ident.data(), ident.size(), out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1load_1elgkey_1ext(JNIEnv* env, jclass, jlong context,
                                                               jstring password, jbyteArray key_path,
                                                               jint record_flag, jbyteArray rom_id,
                                                               jintArray rom_length, jobject id, jint slot,
                                                               jlongArray key) {
  Call call(env);
  AnsiString pass(call, key_path != nullptr ? password : nullptr);
  Bytes path(call, key_path);
  // True lets -1 select the in-memory key. With `record_flag` -1, `path_text` points at the 64 key
  // bytes themselves; with 0 it is a C string path. The flag must also go to the core unchanged,
  // as the pointer type no longer tells the two apart.
  const char* path_text = key_path_or_image(path, record_flag, true);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  TextOut ident(call, id, TextOut::oem);
  HandleCell out(call, key);
  return call.run([&] {
    // `slot` comes directly before the key handle cell, as in the Java signature. It is a
    // different int from `record_flag`, which follows the path.
    return cr_load_elgkey_ext(handle(context), pass.get(), pass.length(), path_text, record_flag, rom_out.data(),
                              rom_out.size(), ident.data(), ident.size(), slot, out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1load_1elgkey_1mk(JNIEnv* env, jclass, jlong context,
                                                              jbyteArray mk_record, jint mk_length,
                                                              jbyteArray key_path, jint reserved, jbyteArray rom_id,
                                                              jintArray rom_length, jobject id, jlongArray key) {
  Call call(env);
  Bytes record(call, mk_record);
  const void* mk = record.in(mk_length);
  Bytes path(call, key_path);
  // The master key record takes over from the password, so there is no password to drop when the
  // path is null. As in cr_load_elgkey, -1 has no special meaning.
  const char* path_text = key_path_or_image(path, reserved, false);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  TextOut ident(call, id, TextOut::oem);
  HandleCell out(call, key);
  return call.run([&] {
    return cr_load_elgkey_mk(handle(context), mk, mk_length, path_text, reserved, rom_out.data(), rom_out.size(),
                             ident.data(), ident.size(), out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1load_1elgkey_1mk_1ext(JNIEnv* env, jclass, jlong context,
                                                                   jbyteArray mk_record, jint mk_length,
                                                                   jbyteArray key_path, jint record_flag,
                                                                   jbyteArray rom_id, jintArray rom_length,
                                                                   jobject id, jint slot, jlongArray key) {
  Call call(env);
  Bytes record(call, mk_record);
  const void* mk = record.in(mk_length);
  Bytes path(call, key_path);
  // The in-memory form is allowed here too. The 64-byte rule concerns the key array only; the
  // master key record keeps its own length, `mk_length`, whatever the flag says.
  const char* path_text = key_path_or_image(path, record_flag, true);
  Output rom_out(call, rom_id, rom_length, IntCell::optional);
  TextOut ident(call, id, TextOut::oem);
  HandleCell out(call, key);
  return call.run([&] {
    return cr_load_elgkey_mk_ext(handle(context), mk, mk_length, path_text, record_flag, rom_out.data(),
                                 rom_out.size(), ident.data(), ident.size(), slot, out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1read_1skey(JNIEnv* env, jclass, jlong context, jstring password,
                                                        jstring key_path, jobject id, jlongArray key) {
  Call call(env);
  // The path is a Java string, so there is no in-memory form and no flag. The password is
  // converted even when the path is null, unlike in the elgkey loaders.
  AnsiString pass(call, password), path(call, key_path);
  TextOut ident(call, id, TextOut::oem);
  HandleCell out(call, key);
  return call.run([&] {
    return cr_read_skey(handle(context), pass.get(), pass.length(), path.get(), ident.data(), ident.size(),
                        out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1read_1skey_1mk(JNIEnv* env, jclass, jlong context, jbyteArray mk_record,
                                                            jint mk_length, jstring key_path, jobject id,
                                                            jlongArray key) {
  Call call(env);
  Bytes record(call, mk_record);
  // As in the other _mk natives, the record is bound and its length applied before the path is
  // converted, so a bad record is met first.
  const void* mk = record.in(mk_length);
  AnsiString path(call, key_path);
  TextOut ident(call, id, TextOut::oem);
  HandleCell out(call, key);
  return call.run([&] {
    return cr_read_skey_mk(handle(context), mk, mk_length, path.get(), ident.data(), ident.size(), out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1elgkey_1close(JNIEnv* env, jclass, jlong context, jlong key) {
  Call call(env);
  // Unlike cr_hash_close, this close needs the context as well as the key. Both are handles of one
  // type, so the compiler would not notice a swap.
  return call.run([&] { return cr_elgkey_close(handle(context), handle(key)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1elgkey_1getid(JNIEnv* env, jclass, jlong context, jlong key,
                                                           jobject id) {
  Call call(env);
  // The identifier is read back in the OEM code page, matching the OemString used when a key is
  // generated.
  TextOut ident(call, id, TextOut::oem);
  return call.run([&] { return cr_elgkey_getid(handle(context), handle(key), ident.data(), ident.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1pubkey(JNIEnv* env, jclass, jlong context, jlong key,
                                                         jlongArray pubkey) {
  Call call(env);
  HandleCell out(call, pubkey);
  // The key handle is input and the public key gets a handle of its own, returned through the
  // cell.
  return call.run([&] { return cr_gen_pubkey(handle(context), handle(key), out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1onetime_1keypair(JNIEnv* env, jclass, jlong context,
                                                                   jlongArray key, jlongArray pubkey, jstring id) {
  Call call(env);
  // Two new handles come back from one call, the secret key first and the public key second. The
  // cells have the same type, so their order here and in the core call has to be kept by hand.
  HandleCell key_out(call, key), pub_out(call, pubkey);
  OemString ident(call, id);
  return call.run(
      [&] { return cr_gen_onetime_keypair(handle(context), key_out.get(), pub_out.get(), ident.get()); });
}

}  // extern "C"
