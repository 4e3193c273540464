// Java natives: public keys and their bases, signatures on buffers and
// files and their blocks.
//
// The "index" and "count" of the sign-structure readers are the core's
// offset and block length.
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
using jni::WideString;
using jni::handle;

extern "C" {

// The VM finds this native by its exported name, in which _1 stands for an underscore: cr_pkey_put
// of class torvex.Zarn4. Name and parameter types must change together with the Java declaration.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkey_1put(JNIEnv* env, jclass, jbyteArray record, jbyteArray id,
                                                       jlongArray pubkey) {
  // The Call comes first because the wrappers are built from it; as locals are destroyed in
  // reverse order, it also outlives them. The other natives keep this order.
  Call call(env);
  Bytes record_bytes(call, record);
  // Neither Java nor cr_pkey_put passes a length for the record, so its size of 256 bytes is
  // stated only here.
  const void* in = record_bytes.fixed(256);
  // The id arrives as a byte array, not a jstring, so it goes through c_string and not through the
  // OemString that cr_pkbase_find uses.
  Bytes id_bytes(call, id);
  HandleCell out(call, pubkey);
  return call.run([&] { return cr_pkey_put(in, id_bytes.c_string(), out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkey_1getid(JNIEnv* env, jclass, jlong pubkey, jobject id) {
  Call call(env);
  // One TextOut supplies both the buffer and the size argument, so the two belong together.
  // TextOut::oem matches the OemString used for ids going in.
  TextOut ident(call, id, TextOut::oem);
  return call.run([&] { return cr_pkey_getid(handle(pubkey), ident.data(), ident.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkey_1getinfo(JNIEnv* env, jclass, jlong pubkey, jobject id,
                                                           jbyteArray record, jintArray record_length) {
  Call call(env);
  TextOut ident(call, id, TextOut::oem);
  // The length is an int array because a jint is passed by value and could not carry the result's
  // length back to Java.
  Output out(call, record, record_length);
  return call.run(
      [&] { return cr_pkey_getinfo(handle(pubkey), ident.data(), ident.size(), out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkey_1close(JNIEnv* env, jclass, jlong pubkey) {
  Call call(env);
  // The handle comes by value, so Java's own long keeps its old number after the close and must
  // not be used again.
  return call.run([&] { return cr_pkey_close(handle(pubkey)); });
}

// Opens a base without a context handle; cr_pkbase_load is the form that takes one. extra_size and
// writable go to the core as they are, with no range check here.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1open(JNIEnv* env, jclass, jstring path, jint extra_size,
                                                          jint writable, jlongArray base) {
  Call call(env);
  AnsiString file(call, path);
  HandleCell out(call, base);
  return call.run([&] { return cr_pkbase_open(file.get(), extra_size, writable, out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1load(JNIEnv* env, jclass, jlong context, jstring path,
                                                          jint extra_size, jint writable, jlongArray base) {
  Call call(env);
  AnsiString file(call, path);
  HandleCell out(call, base);
  return call.run([&] { return cr_pkbase_load(handle(context), file.get(), extra_size, writable, out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1open_1membuf(JNIEnv* env, jclass, jbyteArray image,
                                                                  jint length, jint extra_size, jlongArray base) {
  Call call(env);
  Bytes bytes(call, image);
  // The same length goes to in and to the core, so that pointer and count describe the same bytes,
  // even when Java passes fewer than the array holds, say 100 of 256.
  const void* in = bytes.in(length);
  HandleCell out(call, base);
  return call.run([&] { return cr_pkbase_open_membuf(in, length, extra_size, out.get()); });
}

// One search gives two results: the extra bytes through extra_out and the key's handle through
// out. The return value is taken up by the result code.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1find(JNIEnv* env, jclass, jlong base, jstring id,
                                                          jbyteArray extra, jintArray extra_length,
                                                          jlongArray pubkey) {
  Call call(env);
  OemString ident(call, id);
  Output extra_out(call, extra, extra_length);
  HandleCell out(call, pubkey);
  return call.run(
      [&] { return cr_pkbase_find(handle(base), ident.get(), extra_out.data(), extra_out.size(), out.get()); });
}

// The key's handle precedes the extra bytes here and in cr_pkbase_findnext, while cr_pkbase_find
// has them the other way round. The order follows each core call.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1findfirst(JNIEnv* env, jclass, jlong base, jlongArray pubkey,
                                                               jbyteArray extra, jintArray extra_length) {
  Call call(env);
  HandleCell out(call, pubkey);
  Output extra_out(call, extra, extra_length);
  return call.run([&] { return cr_pkbase_findfirst(handle(base), out.get(), extra_out.data(), extra_out.size()); });
}

// No position or previous key is passed in, so the scan can only continue from what lies behind
// the base handle. Java must pass the base that cr_pkbase_findfirst was given.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1findnext(JNIEnv* env, jclass, jlong base, jlongArray pubkey,
                                                              jbyteArray extra, jintArray extra_length) {
  Call call(env);
  HandleCell out(call, pubkey);
  Output extra_out(call, extra, extra_length);
  return call.run([&] { return cr_pkbase_findnext(handle(base), out.get(), extra_out.data(), extra_out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1add(JNIEnv* env, jclass, jlong base, jlong pubkey,
                                                         jbyteArray extra, jint length) {
  Call call(env);
  Bytes bytes(call, extra);
  const void* in = bytes.in(length);
  // Both handles are plain longs in Java, so the compiler cannot catch them swapped: the base
  // comes first, the key second.
  return call.run([&] { return cr_pkbase_add(handle(base), handle(pubkey), in, length); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1remove(JNIEnv* env, jclass, jlong base, jstring id) {
  Call call(env);
  // The key is named by its id, not by a handle, and in the same OEM form as in cr_pkbase_find, so
  // that both calls look for the same text.
  OemString ident(call, id);
  return call.run([&] { return cr_pkbase_remove(handle(base), ident.get()); });
}

// The path is given anew: a base from cr_pkbase_open_membuf was opened without one.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1save(JNIEnv* env, jclass, jlong base, jstring path) {
  Call call(env);
  AnsiString file(call, path);
  return call.run([&] { return cr_pkbase_save(handle(base), file.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1pkbase_1close(JNIEnv* env, jclass, jlong base) {
  Call call(env);
  return call.run([&] { return cr_pkbase_close(handle(base)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1sign_1buf(JNIEnv* env, jclass, jlong context, jlong key,
                                                       jbyteArray data, jint length, jbyteArray signature,
                                                       jintArray signature_length) {
  Call call(env);
  Bytes bytes(call, data);
  const void* in = bytes.in(length);
  // The size argument is an int pointer, so the core can see the room and report the signature's
  // length through the same argument.
  Output out(call, signature, signature_length);
  return call.run([&] { return cr_sign_buf(handle(context), handle(key), in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1check_1buf(JNIEnv* env, jclass, jlong context, jlong pubkey,
                                                        jbyteArray data, jint length, jbyteArray signature,
                                                        jint signature_length) {
  Call call(env);
  Bytes bytes(call, data), sig(call, signature);
  const void* in = bytes.in(length);
  // Each array has its own length, and the two must not be mixed. The signature is only read here,
  // so its length is a jint where cr_sign_buf takes an array.
  const void* sig_in = sig.in(signature_length);
  return call.run(
      [&] { return cr_check_buf(handle(context), handle(pubkey), in, length, sig_in, signature_length); });
}

// Takes a digest where cr_sign_buf takes the data itself; length is the digest's size in bytes and
// is not compared with an expected size here.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1sign_1hash(JNIEnv* env, jclass, jlong context, jlong key,
                                                        jbyteArray digest, jint length, jbyteArray signature,
                                                        jintArray signature_length) {
  Call call(env);
  Bytes bytes(call, digest);
  const void* in = bytes.in(length);
  Output out(call, signature, signature_length);
  return call.run([&] { return cr_sign_hash(handle(context), handle(key), in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1check_1hash(JNIEnv* env, jclass, jlong context, jlong pubkey,
                                                         jbyteArray digest, jint length, jbyteArray signature,
                                                         jint signature_length) {
  Call call(env);
  Bytes bytes(call, digest), sig(call, signature);
  const void* in = bytes.in(length);
  const void* sig_in = sig.in(signature_length);
  return call.run(
      [&] { return cr_check_hash(handle(context), handle(pubkey), in, length, sig_in, signature_length); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1sign_1file(JNIEnv* env, jclass, jlong context, jlong key,
                                                        jstring path) {
  Call call(env);
  AnsiString file(call, path);
  return call.run([&] { return cr_sign_file(handle(context), handle(key), file.get()); });
}

// Differs from cr_sign_file only in the path, which is a WideString for the core's W call. A
// change to either of the pair usually belongs in both.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1sign_1fileW(JNIEnv* env, jclass, jlong context, jlong key,
                                                         jstring path) {
  Call call(env);
  WideString file(call, path);
  return call.run([&] { return cr_sign_fileW(handle(context), handle(key), file.get()); });
}

// Takes a base of keys, not a single public key as cr_check_buf does, and gives an id back as
// text. block and cut reach the core unchanged.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1check_1file(JNIEnv* env, jclass, jlong context, jlong base,
                                                         jstring path, jint block, jint cut, jobject id) {
  Call call(env);
  AnsiString file(call, path);
  TextOut ident(call, id, TextOut::oem);
  return call.run([&] {
    return cr_check_file(handle(context), handle(base), file.get(), block, cut, ident.data(), ident.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1check_1fileW(JNIEnv* env, jclass, jlong context, jlong base,
                                                          jstring path, jint block, jint cut, jobject id) {
  Call call(env);
  WideString file(call, path);
  // Only the path is wide in the W form; the id still comes out as OEM text.
  TextOut ident(call, id, TextOut::oem);
  return call.run([&] {
    return cr_check_fileW(handle(context), handle(base), file.get(), block, cut, ident.data(), ident.size());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1get_1sign_1struct(JNIEnv* env, jclass, jlong context,
                                                                     jstring path, jint offset, jbyteArray signature,
                                                                     jintArray signature_length, jobject id,
                                                                     jintArray block_length) {
  Call call(env);
  AnsiString file(call, path);
  Output sig(call, signature, signature_length);
  TextOut ident(call, id, TextOut::oem);
  // The block length is a single int, so it needs just an IntCell, while the signature needs an
  // Output with both room and size.
  IntCell block(call, block_length);
  return call.run([&] {
    return cr_file_get_sign_struct(handle(context), file.get(), offset, sig.data(), sig.size(), ident.data(),
                                   ident.size(), block.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1get_1sign_1structW(JNIEnv* env, jclass, jlong context,
                                                                      jstring path, jint offset,
                                                                      jbyteArray signature,
                                                                      jintArray signature_length, jobject id,
                                                                      jintArray block_length) {
  Call call(env);
  WideString file(call, path);
  Output sig(call, signature, signature_length);
  TextOut ident(call, id, TextOut::oem);
  IntCell block(call, block_length);
  return call.run([&] {
    return cr_file_get_sign_structW(handle(context), file.get(), offset, sig.data(), sig.size(), ident.data(),
                                    ident.size(), block.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1put_1sign_1struct(JNIEnv* env, jclass, jlong context,
                                                                     jstring path, jbyteArray signature,
                                                                     jint signature_length, jstring id) {
  Call call(env);
  AnsiString file(call, path);
  Bytes sig(call, signature);
  const void* sig_in = sig.in(signature_length);
  OemString ident(call, id);
  // The id's length is passed along with its text, which cr_pkbase_find does without. Both come
  // from the one OemString; a length taken from the jstring would count UTF-16 units instead.
  return call.run([&] {
    return cr_file_put_sign_struct(handle(context), file.get(), sig_in, signature_length, ident.get(),
                                   ident.length());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1put_1sign_1structW(JNIEnv* env, jclass, jlong context,
                                                                      jstring path, jbyteArray signature,
                                                                      jint signature_length, jstring id) {
  Call call(env);
  WideString file(call, path);
  Bytes sig(call, signature);
  const void* sig_in = sig.in(signature_length);
  OemString ident(call, id);
  return call.run([&] {
    return cr_file_put_sign_structW(handle(context), file.get(), sig_in, signature_length, ident.get(),
                                    ident.length());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1buf_1get_1sign_1struct(JNIEnv* env, jclass, jlong context,
                                                                    jbyteArray data, jint length, jint offset,
                                                                    jbyteArray signature,
                                                                    jintArray signature_length, jobject id,
                                                                    jintArray block_length) {
  Call call(env);
  Bytes bytes(call, data);
  // The buffer is only read here, hence Bytes and not Output. length covers the whole buffer,
  // while offset goes to the core as it is.
  const void* in = bytes.in(length);
  Output sig(call, signature, signature_length);
  TextOut ident(call, id, TextOut::oem);
  IntCell block(call, block_length);
  return call.run([&] {
    return cr_buf_get_sign_struct(handle(context), in, length, offset, sig.data(), sig.size(), ident.data(),
                                  ident.size(), block.get());
  });
}

// The data array's length is the room for the signed bytes and the block.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1buf_1put_1sign_1struct(JNIEnv* env, jclass, jlong context,
                                                                    jbyteArray data, jint length,
                                                                    jintArray new_length, jbyteArray signature,
                                                                    jint signature_length, jstring id) {
  Call call(env);
  // An Output although the core also needs the array's contents: its first length bytes are the
  // signed data, and the block goes into the same array.
  Output buffer(call, data, new_length);
  Bytes sig(call, signature);
  const void* sig_in = sig.in(signature_length);
  OemString ident(call, id);
  int* size = buffer.size();
  // With an array of 100 bytes, a length of 40 or 100 passes and 101 fails; a negative length
  // fails even when size is null. The null test must come before *size is read. Only the signed
  // bytes are measured here, not the block.
  if (length < 0 || (size != nullptr && length > *size)) call.fail(jni::code_buffer);
  // fail does not leave the function: run is still called, and its value is what Java receives.
  return call.run([&] {
    return cr_buf_put_sign_struct(handle(context), buffer.data(), length, size, sig_in, signature_length,
                                  ident.get(), ident.length());
  });
}

}  // extern "C"
