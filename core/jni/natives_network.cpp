// Java natives: network key tables and objects, pairwise keys, and
// messages enciphered to network subscribers.
//
// The "number" of the network key loaders is the core's compression
// switch, and the int before it of cr_load_pcrypt_key is the public key's
// handle.
#include "core/jni/java_call.h"
#include "torvex_Zarn4.h"

using jni::AnsiString;
using jni::Bytes;
using jni::Call;
using jni::HandleCell;
using jni::IntCell;
using jni::Output;
using jni::WideString;
using jni::handle;

extern "C" {

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1netkey_1table(JNIEnv* env, jclass, jlong context, jint network,
                                                                jint count, jstring table_path,
                                                                jstring table_key_path) {
  Call call(env);
  // Both arguments are paths, the table first and its key second. The core works on the files
  // itself, so no table bytes pass through Java here, in contrast to cr_gen_enckey.
  AnsiString table(call, table_path), table_key(call, table_key_path);
  return call.run(
      [&] { return cr_gen_netkey_table(handle(context), network, count, table.get(), table_key.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1extend_1netkey_1table(JNIEnv* env, jclass, jlong context,
                                                                   jstring table_path, jstring name, jint new_count,
                                                                   jintArray old_count) {
  Call call(env);
  AnsiString table(call, table_path), table_name(call, name);
  // The new count goes in by value, while the old one is a result that comes back through this
  // cell.
  IntCell out(call, old_count);
  return call.run(
      [&] { return cr_extend_netkey_table(handle(context), table.get(), table_name.get(), new_count, out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1gen_1enckey(JNIEnv* env, jclass, jlong context, jint network,
                                                         jint subscriber, jbyteArray table, jint table_length,
                                                         jbyteArray table_key, jint table_key_length,
                                                         jstring prefix) {
  Call call(env);
  Bytes table_bytes(call, table), key_bytes(call, table_key);
  // The table and its key come as byte arrays with separate lengths. Both are settled before the
  // prefix is converted and before the core is called.
  const void* table_in = table_bytes.in(table_length);
  const void* key_in = key_bytes.in(table_key_length);
  AnsiString path_prefix(call, prefix);
  return call.run([&] {
    // `network` and `subscriber` are neighbouring ints, followed by two pairs of pointer and
    // length. Each length must be the one given to in() for the same array, or the core would read
    // one array by the other's size.
    return cr_gen_enckey(handle(context), network, subscriber, table_in, table_length, key_in, table_key_length,
                         path_prefix.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1install_1netkey(JNIEnv* env, jclass, jlong context, jstring key_path,
                                                             jstring pair_path, jstring installed_path) {
  Call call(env);
  // Three paths of the same type go on in the Java order: key, pair, installed. A swap would
  // compile and send the core to the wrong files.
  AnsiString key(call, key_path), pair(call, pair_path), installed(call, installed_path);
  return call.run([&] { return cr_install_netkey(handle(context), key.get(), pair.get(), installed.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1change_1netkey(JNIEnv* env, jclass, jlong context,
                                                            jstring installed_path, jstring output_path,
                                                            jstring gk_path, jstring uz_path, jstring password) {
  Call call(env);
  // One declaration builds five strings from left to right. The last three are the gk path, the uz
  // path and the password, in the order in which cr_set_gkuz takes them too.
  AnsiString installed(call, installed_path), output(call, output_path), gk(call, gk_path), uz(call, uz_path),
      pass(call, password);
  return call.run([&] {
    return cr_change_netkey(handle(context), installed.get(), output.get(), gk.get(), uz.get(), pass.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1netfile_1load(JNIEnv* env, jclass, jlong context, jstring path,
                                                           jint compress, jlongArray netkey) {
  Call call(env);
  AnsiString file(call, path);
  HandleCell out(call, netkey);
  // The table is named by a path, and the core opens it. `compress` is passed as the int Java
  // gave, and the new network key handle returns through the cell.
  return call.run([&] { return cr_netfile_load(handle(context), file.get(), compress, out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1netbuf_1load(JNIEnv* env, jclass, jlong context, jbyteArray table,
                                                          jint length, jint compress, jlongArray netkey) {
  Call call(env);
  Bytes bytes(call, table);
  // This is the in-memory counterpart of cr_netfile_load. The length stands directly before
  // `compress`, and both are ints: a 5000-byte table with compression on is passed as 5000, 1, and
  // nothing in the types would catch the reverse.
  const void* in = bytes.in(length);
  HandleCell out(call, netkey);
  return call.run([&] { return cr_netbuf_load(handle(context), in, length, compress, out.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1load_1pcrypt_1key(JNIEnv* env, jclass, jlong context, jlong key,
                                                               jint pubkey, jint compress, jlongArray netkey) {
  Call call(env);
  HandleCell out(call, netkey);
  return call.run([&] {
    // The public key handle is a jint in the Java signature, while the other handles are jlong and
    // go through handle(). It is therefore cast directly, and a Java caller that keeps the handle
    // in a long has to narrow it to an int first.
    return cr_load_pcrypt_key(handle(context), handle(key), static_cast<cr_handle>(pubkey), compress, out.get());
  });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1netkey_1close(JNIEnv* env, jclass, jlong netkey) {
  Call call(env);
  // Only the network key handle is needed, with no context. The encode and decode natives below
  // identify their key the same way.
  return call.run([&] { return cr_netkey_close(handle(netkey)); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1buf_1encode(JNIEnv* env, jclass, jlong netkey, jint recipient,
                                                         jbyteArray data, jint length, jbyteArray output,
                                                         jintArray output_length) {
  Call call(env);
  Bytes bytes(call, data);
  const void* in = bytes.in(length);
  // The output has its own array and size cell, apart from the input length. `recipient` is a
  // subscriber number passed by value, not a handle.
  Output out(call, output, output_length);
  return call.run([&] { return cr_buf_encode(handle(netkey), recipient, in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1buf_1decode(JNIEnv* env, jclass, jlong netkey, jbyteArray data,
                                                         jint length, jbyteArray output, jintArray output_length) {
  Call call(env);
  Bytes bytes(call, data);
  const void* in = bytes.in(length);
  Output out(call, output, output_length);
  // Decoding takes no subscriber number, so the call has one int less than cr_buf_encode. Nothing
  // about the sender is returned through the arguments.
  return call.run([&] { return cr_buf_decode(handle(netkey), in, length, out.data(), out.size()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1encode(JNIEnv* env, jclass, jlong netkey, jint recipient,
                                                          jstring source, jstring destination) {
  Call call(env);
  AnsiString from(call, source), to(call, destination);
  // The files are named by path and no content crosses into Java. The source comes before the
  // destination in both argument lists.
  return call.run([&] { return cr_file_encode(handle(netkey), recipient, from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1encodeW(JNIEnv* env, jclass, jlong netkey, jint recipient,
                                                           jstring source, jstring destination) {
  Call call(env);
  // WideString has to be paired with the W function, just as AnsiString is with the plain one.
  // Paths outside the ANSI code page need this form.
  WideString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_encodeW(handle(netkey), recipient, from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1decode(JNIEnv* env, jclass, jlong netkey, jstring source,
                                                          jstring destination) {
  Call call(env);
  AnsiString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_decode(handle(netkey), from.get(), to.get()); });
}

JNIEXPORT jint JNICALL Java_torvex_Zarn4_cr_1file_1decodeW(JNIEnv* env, jclass, jlong netkey, jstring source,
                                                           jstring destination) {
  Call call(env);
  // As with the buffer form, there is no subscriber number here; apart from the wide paths, the
  // call matches cr_file_decode.
  WideString from(call, source), to(call, destination);
  return call.run([&] { return cr_file_decodeW(handle(netkey), from.get(), to.get()); });
}

}  // extern "C"
