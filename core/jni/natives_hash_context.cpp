// Java natives: hash objects, library contexts, parameters, the random
// generator and compression.
#include "core/jni/java_call.h"
#include "torvex_Zarn4.h"

using jni::AnsiString;
using jni::Bytes;
using jni::Call;
using jni::HandleCell;
using jni::IntCell;
using jni::Output;
using jni::TextOut;
using jni::WideString;
using jni::handle;

extern "C" {

// In a JNI export name `_1` stands for an underscore, so this is the static native cr_hash_open of
// class torvex.Zarn4; the jclass argument confirms that it is static. The C++ name, the Java
// declaration and the .def entry have to change together, because the JVM finds the function by
// this spelling alone.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1hash_1open(JNIEnv* env, jclass, jlongArray hash) {
  // The Call is declared first because the argument holders are built on it. C++ destroys locals
  // in reverse order, so `out` goes before `call`, and that happens after run() has produced the
  // return value. Keep this order in the other natives too.
  Call call(env);
  HandleCell out(call, hash);
  // The lambda captures by reference and asks for out.get() only when run() invokes it. The
  // holders are locals of this function, so they outlive the core call; do not store the lambda
  // for later use.
  return call.run([&] { return cr_hash_open(out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1hash_1calc(JNIEnv* env, jclass, jlong hash, jbyteArray data,
                                                        jint length) {
  Call call(env);
  Bytes bytes(call, data);
  // The count comes from the Java caller, not from the array. The same `length` goes to in() and
  // to the core, so that pointer and count describe one range; with length 40 on a 100-byte array,
  // both are told 40. Changing one of them alone would let the core read another span than the one
  // asked for here.
  const void* in = bytes.in(length);
  return call.run([&] { return cr_hash_calc(handle(hash), in, length); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1hash_1return(JNIEnv* env, jclass, jlong hash, jbyteArray digest,
                                                          jintArray length) {
  Call call(env);
  // The digest array and its length cell are bound into one Output, which supplies both the data
  // and the size argument. Input arrays work differently: their length is a plain int and nothing
  // is reported back through it.
  Output out(call, digest, length);
  return call.run([&] { return cr_hash_return(handle(hash), out.data(), out.size()); });
}

// The handle arrives by value, so the Java variable keeps its old number after the close. The Java
// caller has to stop using it.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1hash_1close(JNIEnv* env, jclass, jlong hash) {
  Call call(env);
  return call.run([&] { return cr_hash_close(handle(hash)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1hash_1set(JNIEnv* env, jclass, jlong hash, jbyteArray digest) {
  Call call(env);
  Bytes bytes(call, digest);
  // Neither the Java signature nor cr_hash_set carries a length, so the 32 here is the one place
  // in this native where the digest size is stated. The array has to supply 32 bytes.
  const void* in = bytes.fixed(32);
  return call.run([&] { return cr_hash_set(handle(hash), in); });
}

// The source handle goes in by value and the duplicate comes back through the long[] cell, so the
// source number is left as it was in Java.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1hash_1dup(JNIEnv* env, jclass, jlong hash, jlongArray copy) {
  Call call(env);
  HandleCell out(call, copy);
  return call.run([&] { return cr_hash_dup(handle(hash), out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1get_1handle_1type(JNIEnv* env, jclass, jlong object, jintArray type) {
  Call call(env);
  IntCell out(call, type);
  return call.run([&] { return cr_get_handle_type(handle(object), out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1init(JNIEnv* env, jclass, jint mode, jstring gk_path, jstring uz_path,
                                                  jstring password, jbyteArray name, jintArray name_length,
                                                  jintArray flags, jlongArray context) {
  Call call(env);
  AnsiString gk(call, gk_path), uz(call, uz_path), pass(call, password);
  // Of the outputs only the name is built with IntCell::optional; the flags and context cells use
  // the default treatment. The two other ways of opening a context in this file do the same, and
  // the three should stay alike.
  Output name_out(call, name, name_length, IntCell::optional);
  IntCell flags_out(call, flags);
  HandleCell context_out(call, context);
  return call.run([&] {
    // The three strings after `mode` have the same type, so swapping the two paths or the password
    // would still compile. The name is cast because the core wants it as text, while Output serves
    // binary buffers as well.
    return cr_init(mode, gk.get(), uz.get(), pass.get(), static_cast<char*>(name_out.data()), name_out.size(),
                   flags_out.get(), context_out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1init_1zarn4(JNIEnv* env, jclass, jstring folder, jint mode,
                                                         jstring gk_path, jstring uz_path, jstring password,
                                                         jbyteArray name, jintArray name_length, jintArray flags,
                                                         jlongArray context, jstring state_path,
                                                         jint allow_external, jintArray init_result) {
  Call call(env);
  // The state path is converted together with the other strings, although it comes near the end of
  // both argument lists. Holders are built in the order written here, not in the order of the Java
  // parameters.
  AnsiString dir(call, folder), gk(call, gk_path), uz(call, uz_path), pass(call, password), state(call, state_path);
  Output name_out(call, name, name_length, IntCell::optional);
  // Both int cells are built before the context cell, yet `init_result` is the last argument of
  // the core call. They are two separate results, so `flags_out` and `result_out` must not be
  // exchanged below.
  IntCell flags_out(call, flags), result_out(call, init_result);
  HandleCell context_out(call, context);
  return call.run([&] {
    return cr_init_zarn4(dir.get(), mode, gk.get(), uz.get(), pass.get(), static_cast<char*>(name_out.data()),
                         name_out.size(), flags_out.get(), context_out.get(), state.get(), allow_external,
                         result_out.get());
  });
}

// The core refuses contexts from memory images; the arguments are checked
// all the same, so that a Java caller sees the same answers as for cr_init.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1init_1buf(JNIEnv* env, jclass, jint, jbyteArray gk, jint gk_length,
                                                       jbyteArray uz, jint uz_length, jstring password,
                                                       jbyteArray name, jintArray name_length, jintArray flags,
                                                       jlongArray context) {
  Call call(env);
  Bytes gk_bytes(call, gk), uz_bytes(call, uz);
  // Only the check matters here, so the pointers that in() returns are dropped. The two arrays
  // never reach the core.
  gk_bytes.in(gk_length);
  uz_bytes.in(uz_length);
  AnsiString pass(call, password);
  // From the password on, the holders follow the sequence used for cr_init. If several arguments
  // are bad, the checks therefore meet them in the same order as there.
  Output name_out(call, name, name_length, IntCell::optional);
  IntCell flags_out(call, flags);
  HandleCell context_out(call, context);
  // The arguments are plain zeros, whatever Java passed, and the cells built above are not handed
  // over. The unnamed jint in the signature is the mode, which is not used either.
  return call.run([&] { return cr_init_buf(0, 0); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1uninit(JNIEnv* env, jclass, jlong context) {
  Call call(env);
  return call.run([&] { return cr_uninit(handle(context)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1set_1param(JNIEnv* env, jclass, jlong object, jint parameter,
                                                        jint value) {
  Call call(env);
  return call.run([&] { return cr_set_param(handle(object), parameter, value); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1get_1param(JNIEnv* env, jclass, jlong object, jint parameter,
                                                        jintArray value) {
  Call call(env);
  IntCell out(call, value);
  return call.run([&] { return cr_get_param(handle(object), parameter, out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1get_1version_1info(JNIEnv* env, jclass, jobject banner) {
  Call call(env);
  // No capacity is given, so TextOut works with its default buffer; the certificate lists further
  // down ask for 200 explicitly. The text goes back through a Java object rather than a byte array
  // with a length cell.
  TextOut text(call, banner, TextOut::raw);
  return call.run([&] { return cr_get_version_info(text.data(), text.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1set_1gkuz(JNIEnv* env, jclass, jlong context, jint mode,
                                                       jstring gk_path, jstring uz_path, jstring password) {
  Call call(env);
  AnsiString gk(call, gk_path), uz(call, uz_path), pass(call, password);
  // These are the same mode, paths and password as for cr_init, but applied to a context that
  // already exists. Nothing but the return code comes back.
  return call.run([&] { return cr_set_gkuz(handle(context), mode, gk.get(), uz.get(), pass.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1init_1prnd(JNIEnv* env, jclass, jlong context, jstring state_path,
                                                        jint allow_external) {
  Call call(env);
  AnsiString state(call, state_path);
  // `allow_external` is forwarded as the int Java gave, without being reduced to 0 or 1.
  return call.run([&] { return cr_init_prnd(handle(context), state.get(), allow_external); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1write_1prnd(JNIEnv* env, jclass, jlong context, jstring state_path) {
  Call call(env);
  AnsiString state(call, state_path);
  return call.run([&] { return cr_write_prnd(handle(context), state.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1get32_1random(JNIEnv* env, jclass, jlong context, jbyteArray random) {
  Call call(env);
  Bytes bytes(call, random);
  // Here fixed() yields a destination, whereas cr_hash_set uses it for a source. The core is given
  // no size, so the Java array needs room for 32 bytes.
  void* out = bytes.fixed(32);
  return call.run([&] { return cr_get32_random(handle(context), out); });
}

// The owner window is passed whole, not as a handle.
JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1init_1random(JNIEnv* env, jclass, jlong owner) {
  Call call(env);
  // The cast through intptr_t fits the 64-bit jlong to the pointer width: a 32-bit build keeps the
  // low four bytes, a 64-bit build keeps the whole value. A Java 0 becomes a null pointer.
  return call.run([&] { return cr_init_random(reinterpret_cast<void*>(static_cast<std::intptr_t>(owner))); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1load_1zarn_1dll(JNIEnv* env, jclass, jstring folder) {
  Call call(env);
  AnsiString dir(call, folder);
  return call.run([&] { return cr_load_zarn_dll(dir.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1start_1compress(JNIEnv* env, jclass, jlong context) {
  Call call(env);
  return call.run([&] { return cr_start_compress(handle(context)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1start_1uncompress(JNIEnv* env, jclass, jlong context) {
  Call call(env);
  return call.run([&] { return cr_start_uncompress(handle(context)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1compress_1block(JNIEnv* env, jclass, jlong context, jbyteArray data,
                                                             jint length, jbyteArray output, jintArray size) {
  Call call(env);
  Bytes bytes(call, data);
  // The input is settled before the output buffer is bound, so a bad input array or length is met
  // first. Its length is a plain int, while the output's size goes through a cell of its own.
  const void* in = bytes.in(length);
  Output out(call, output, size);
  return call.run([&] { return cr_compress_block(handle(context), in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1uncompress_1block(JNIEnv* env, jclass, jlong context,
                                                               jbyteArray data, jint length, jbyteArray output,
                                                               jintArray size) {
  Call call(env);
  Bytes bytes(call, data);
  const void* in = bytes.in(length);
  Output out(call, output, size);
  return call.run([&] { return cr_uncompress_block(handle(context), in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1compress(JNIEnv* env, jclass, jlong context, jstring source,
                                                            jstring destination) {
  Call call(env);
  AnsiString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_compress(handle(context), from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1compressW(JNIEnv* env, jclass, jlong context, jstring source,
                                                             jstring destination) {
  Call call(env);
  // The W form needs WideString, as the core function takes UTF-16 paths. A file name with
  // characters outside the ANSI code page can be passed only this way, since AnsiString has no
  // byte for them.
  WideString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_compressW(handle(context), from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1uncompress(JNIEnv* env, jclass, jlong context, jstring source,
                                                              jstring destination) {
  Call call(env);
  AnsiString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_uncompress(handle(context), from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1uncompressW(JNIEnv* env, jclass, jlong context,
                                                               jstring source, jstring destination) {
  Call call(env);
  WideString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_uncompressW(handle(context), from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1get_1cert_1usage_1info(JNIEnv* env, jclass, jlong context,
                                                                    jbyteArray certificate, jint length,
                                                                    jobject subject_tool, jobject issuer_tools,
                                                                    jobject policies) {
  // One capacity serves the three lists below. It is stated here because TextOut would otherwise
  // fall back to its default size.
  constexpr int list_capacity = 200;
  Call call(env);
  Bytes bytes(call, certificate);
  const void* in = bytes.in(length);
  TextOut subject(call, subject_tool, TextOut::lists, list_capacity);
  TextOut issuer(call, issuer_tools, TextOut::lists, list_capacity);
  TextOut policy(call, policies, TextOut::lists, list_capacity);
  return call.run([&] {
    // Three data and size pairs follow each other. Each list has its own buffer and its own size,
    // so a pair must stay together and in the order subject, issuer, policies.
    return cr_get_cert_usage_info(handle(context), in, length, subject.data(), subject.size(), issuer.data(),
                                  issuer.size(), policy.data(), policy.size());
  });
}

}  // extern "C"
