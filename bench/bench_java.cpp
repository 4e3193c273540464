// The Java binding's cost: cr_hash_calc on 1 MiB arrays through the native
// of torvex.Zarn4, in a Java virtual machine this process starts, against
// the C export on the same bytes.
#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"

namespace {

// 1 << 20 is 1,048,576 bytes, which fits the int and jsize casts below.
constexpr std::size_t length = 1 << 20;

// The seed is fixed, so both benchmarks hash identical bytes and their rates can be compared.
std::vector<std::uint8_t> message() { return bench::PseudoRandom(777).bytes(length); }

// Callers must test `error` before using the other fields: after a failure `env` or `hash_calc`
// may still be null. JNI ties `env` to the thread that created the machine, so the benchmark has
// to run on that thread.
struct Java {
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jclass bench = nullptr;
  jmethodID hash_calc = nullptr;
  std::string error;
};

// One virtual machine for the process (JNI allows no second one).
Java& java() {
  static Java made = [] {
    Java out;
    std::string class_path = std::string("-Djava.class.path=") + ZARN_JAVA_CLASS_PATH;
    JavaVMOption options[1];
    // JNI wants a mutable char pointer, so the option points into `class_path`, which has to stay
    // alive until JNI_CreateJavaVM returns.
    options[0].optionString = &class_path[0];
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = 1;
    args.options = options;
    if (JNI_CreateJavaVM(&out.vm, reinterpret_cast<void**>(&out.env), &args) != JNI_OK) {
      out.error = "no Java virtual machine";
      return out;
    }
    JNIEnv* env = out.env;
    jclass bench = env->FindClass("ZarnBench");
    jmethodID load = bench != nullptr ? env->GetStaticMethodID(bench, "load", "(Ljava/lang/String;)V") : nullptr;
    if (load != nullptr) {
      jstring library = env->NewStringUTF(ZARN_CORE_LIBRARY);
      env->CallStaticVoidMethod(bench, load, library);
      env->DeleteLocalRef(library);
    }
    out.hash_calc = bench != nullptr ? env->GetStaticMethodID(bench, "hashCalc", "(J[BI)I") : nullptr;
    // A lookup that fails returns null and leaves an exception pending, while a throwing `load`
    // shows only as an exception; testing both covers either case. The exception is printed, then
    // cleared.
    if (env->ExceptionCheck() || out.hash_calc == nullptr) {
      env->ExceptionDescribe();
      env->ExceptionClear();
      out.error = "the benchmark's Java class did not load";
      return out;
    }
    // FindClass gives a local reference. The global one keeps the class loaded, and so its method
    // ID valid, for as long as the static struct is used.
    out.bench = static_cast<jclass>(env->NewGlobalRef(bench));
    return out;
  }();
  return made;
}

void hash_calc_core(benchmark::State& state) {
  const std::vector<std::uint8_t> data = message();
  cr_handle hash = 0;
  if (cr_hash_open(&hash) != 0) {
    state.SkipWithError("cr_hash_open failed");
    return;
  }
  for (auto _ : state)
    if (cr_hash_calc(hash, data.data(), static_cast<int>(data.size())) != 0) {
      state.SkipWithError("cr_hash_calc failed");
      break;
    }
  cr_hash_close(hash);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void hash_calc_java(benchmark::State& state) {
  Java& vm = java();
  if (!vm.error.empty()) {
    state.SkipWithError(vm.error.c_str());
    return;
  }
  JNIEnv* env = vm.env;
  const std::vector<std::uint8_t> data = message();
  // The array is filled before the loop, so copying the message into the Java heap is not timed.
  jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
  env->SetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<const jbyte*>(data.data()));
  cr_handle hash = 0;
  if (cr_hash_open(&hash) != 0) {
    state.SkipWithError("cr_hash_open failed");
    return;
  }
  for (auto _ : state)
    if (env->CallStaticIntMethod(vm.bench, vm.hash_calc, static_cast<jlong>(hash), array, 1) != 0) {
      state.SkipWithError("cr_hash_calc through Java failed");
      break;
    }
  cr_hash_close(hash);
  env->DeleteLocalRef(array);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

// The part before the last colon groups the two results, and the part after it names the
// implementation: rates of 200 and 198 print as java/core = 0.99x.
BENCHMARK(hash_calc_core)->Name("java_hash_calc_1MiB:core")->Unit(benchmark::kMillisecond);
BENCHMARK(hash_calc_java)->Name("java_hash_calc_1MiB:java")->Unit(benchmark::kMillisecond);

}  // namespace
