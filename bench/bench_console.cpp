// The console tool as its users run it, against OpenSSL's GOST engine run
// the same way: `quillmark /s` once over 1,000 files of 4 KiB (the key under
// the master key, the log on) against one `openssl dgst -engine gost
// -md_gost94 -sign` per file (it signs one file a run), timed over 100; and
// `quillmark /p` (a base of 100 keys) against `openssl dgst -verify`. Rates
// are files per second; the bar is core/openssl of at least 100x signing and
// 50x checking, which holds only while the tool's per-run work (settings,
// self-tests, key loading) stays out of its per-file loop. `quillmark /c`
// and `/d` (subscriber 2 of a network to its centre, and the centre
// reading them) run over the same 1,000 files against one `openssl enc
// -engine gost -gost89` per file, with the bar of checking.
// `console_check_10_blocks` runs `quillmark /p` on one file of 256 MiB
// signed ten times against one hash pass over the file through the core's
// exports: the ten signed prefixes are hashed in one read, so the bar is
// core/one_hash_pass of at least 0.83x (the check at most 1.2 times the pass).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_data.h"
#include "core/cr_api.h"
#include "platform/codepage.h"
#include "platform/library.h"
#include "testing/program_run.h"

namespace {

namespace fs = std::filesystem;

// The two sides handle different numbers of files, so only the per-file figures made by per_file
// can be compared, not the times of an iteration.
constexpr int console_files = 1000;
constexpr int openssl_files = 100;
constexpr std::size_t file_size = 4096;

// ready stays false until the last step of make_bench has succeeded, and each benchmark tests it,
// directly or through big_file. folder is filled in early, so a half-made set can still be
// removed.
struct ConsoleBench {
  bool ready = false;
  fs::path folder;
  std::string quillmark;
  std::string sender_settings, centre_settings;  // the machine keys of /c and /d
};

// Binary mode keeps the line endings as given. The temporary stream closes at the end of the
// statement, so the file is complete when this returns.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool run(const std::vector<std::string>& arguments) {
  return testing_support::run_program(arguments, true).code == 0;
}

// The key set, the settings, the drives and the files, made once.
ConsoleBench make_bench() {
  ConsoleBench bench;
  // Joined to the program name without a separator, so the directory has to end in one. It also
  // serves as drive D:, where the settings below look for the library.
  const std::string bin = platform::from_wide(platform::program_directory(), platform::CodePage::utf8);
  bench.quillmark = bin + "quillmark";
  bench.folder = fs::temp_directory_path() / ("zarn-console-bench-" + std::to_string(::getpid()));
  const fs::path& at = bench.folder;
  // Clears what an earlier process with the same id may have left; copy_file further down would
  // throw on a file that already exists.
  fs::remove_all(at);
  fs::create_directories(at / "a");
  fs::create_directories(at / "c" / "files");
  fs::create_directories(at / "c" / "openssl");
  ::setenv("ZARN_DRIVE_A", ("removable:" + (at / "a").string()).c_str(), 1);
  ::setenv("ZARN_DRIVE_C", (at / "c").string().c_str(), 1);
  ::setenv("ZARN_DRIVE_D", bin.c_str(), 1);
  ::setenv("ZARN_REGISTRY_USER", (at / "user.reg").string().c_str(), 1);
  ::setenv("ZARN_REGISTRY_MACHINE", (at / "machine.reg").string().c_str(), 1);
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // The script has to be in the environment before cr_init_random runs. It holds 80 entries, the
  // first number cycling through 65 to 90 and the second growing as 0, 1007, 2028.
  std::string script;
  for (int i = 0; i < 80; ++i)
    script += "key " + std::to_string(65 + i % 26) + " " + std::to_string(1000 * i + 7 * i * i) + ";";
  ::setenv("ZARN_RANDOM_SCRIPT", script.c_str(), 1);
  for (const char* name : {"gk.db3", "uz.db3"})
    fs::copy_file(fs::path(ZARN_CONSOLE_TEST_DATA) / name, at / "a" / name);

  // The key under the master key, its public key among 99 others.
  cr_load_zarn_dll(bin.c_str());
  int flags = 0;
  cr_handle context = 0;
  // The steps depend on each other in this order and the chain stops at the first failure. The
  // prnd.db3 written last lets big_file start its own context later with cr_init_prnd instead of
  // seeding again.
  if (cr_init(0, "A:\\gk.db3", "A:\\uz.db3", "", nullptr, nullptr, &flags, &context) != 0 ||
      cr_init_random(nullptr) != 0 || cr_write_prnd(context, "A:\\prnd.db3") != 0)
    return bench;
  unsigned char master[64], record[108];
  // Holds the capacity going in, so it is set again before the next call, whose buffer is larger.
  int size = sizeof master;
  if (cr_gen_masterkey(context, master, &size) != 0) return bench;
  size = sizeof record;
  if (cr_install_masterkey(context, master, 64, record, &size) != 0) return bench;
  // The installed record, not the master key itself, is what goes to disk. The settings name this
  // file under mask, and big_file reads it back to open the signing key.
  std::ofstream(at / "c" / "mask.key", std::ios::binary).write(reinterpret_cast<const char*>(record), 108);
  cr_handle signer = 0, base = 0;
  // Leaves the private key in A:\sign.key and hands back signer, which goes into the base of
  // public keys below.
  if (cr_gen_elgkey_mk(context, record, 108, "A:\\sign.key", 0, &signer, "BENCH000", nullptr, nullptr) != 0 ||
      cr_pkbase_open(nullptr, 0, 1, &base) != 0)
    return bench;
  // Adds 99 keys, OTHER101 to OTHER199. The signer is added after the loop and brings the base to
  // 100.
  for (int i = 1; i < 100; ++i) {
    cr_handle key = 0, pubkey = 0;
    const std::string id = "OTHER" + std::to_string(100 + i);
    if (cr_gen_onetime_keypair(context, &key, &pubkey, id.c_str()) != 0) return bench;
    cr_pkbase_add(base, pubkey, nullptr, 0);
    cr_pkey_close(pubkey);
    cr_elgkey_close(context, key);
  }
  cr_pkbase_add(base, signer, nullptr, 0);
  // A network of 10: subscriber 2 writes to its centre, 1.
  if (cr_gen_netkey_table(context, 3, 10, "C:\\net.tbl", "C:\\net.tkey") != 0) return bench;
  // Both tables are read as binary and passed on with explicit lengths, so zero bytes inside them
  // do no harm.
  std::ifstream table_in(at / "c" / "net.tbl", std::ios::binary), key_in(at / "c" / "net.tkey", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(table_in)), {});
  const std::string table_key((std::istreambuf_iterator<char>(key_in)), {});
  // Both ends get a key: subscriber 1, the centre, deciphers what subscriber 2 enciphers.
  for (int subscriber : {1, 2}) {
    // Has to match the names cr_gen_enckey forms from the prefix C:\p, for subscriber 2
    // C:\pkl030002 with the endings .key and .nkl. The zeros are fixed text, so this works for
    // one-digit numbers only.
    const std::string package = "C:\\pkl03000" + std::to_string(subscriber);
    const std::string installed = "C:\\net" + std::to_string(subscriber) + ".skl";
    if (cr_gen_enckey(context, 3, subscriber, table.data(), static_cast<int>(table.size()), table_key.data(),
                      static_cast<int>(table_key.size()), "C:\\p") != 0 ||
        cr_install_netkey(context, (package + ".key").c_str(), (package + ".nkl").c_str(), installed.c_str()) != 0)
      return bench;
  }
  // Saved only after the signer has been added; the settings name this file as sys_key.
  if (cr_pkbase_save(base, "C:\\sign.dat") != 0) return bench;
  cr_pkbase_close(base);
  cr_pkey_close(signer);
  cr_uninit(context);

  // Backslashes in values are doubled for the registry file format and again for C++, so four in
  // the source stand for one in the path. The paths have to agree with the files made above, or
  // the tool will not find its keys.
  std::string settings =
      "Windows Registry Editor Version 5.00\n\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Quillmark50]\n"
      "\"dll_path\"=\"D:\\\\zarn_viz64.dll\"\n\"dev_sys\"=\"a:\\\\sign.key\"\n\"mask\"=\"C:\\\\mask.key\"\n"
      "\"log_use\"=dword:00000001\n\"log_file\"=\"C:\\\\logfile.txt\"\n\"tm_use\"=dword:00000000\n"
      "\"use_mask\"=dword:00000001\n\"ask_number\"=dword:00000000\n\"cr_number\"=dword:00000001\n"
      "\"gk_db3\"=\"a:\\\\gk.db3\"\n\"uz_db3\"=\"a:\\\\uz.db3\"\n"
      "\"tm_gkuz\"=dword:00000000\n\"sys_key\"=\"C:\\\\sign.dat\"\n\"sys_key2\"=\"\"\n\"sys_key3\"=\"\"\n"
      "\"sys_key4\"=\"\"\n\"sys_key5\"=\"\"\n\"check_signdat\"=dword:00000000\n\"all_sign\"=dword:00000000\n"
      "\"numof_sign\"=dword:00000002\n\"cry_ext\"=dword:00000001\n";
  // This is the file ZARN_REGISTRY_MACHINE already points to, so the signing and checking runs use
  // the sender's settings without switching.
  bench.sender_settings = (at / "machine.reg").string();
  bench.centre_settings = (at / "centre.reg").string();
  // The two settings files differ only in skey: net2.skl for the sender, net1.skl for the centre.
  write_text(bench.sender_settings, settings + "\"skey\"=\"C:\\\\net2.skl\"\n");
  write_text(bench.centre_settings, settings + "\"skey\"=\"C:\\\\net1.skl\"\n");

  std::string content(file_size, '\0');
  // Cycles through the letters a to w, so each file is plain text with a period of 23 bytes.
  for (std::size_t i = 0; i < file_size; ++i) content[i] = static_cast<char>('a' + i % 23);
  for (int i = 0; i < console_files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%04d.txt", i);
    write_text(at / "c" / "files" / name, content);
    // The first 100 files also go to a folder of their own. The .sig, .enc and .dec files openssl
    // writes there stay out of the folder that the console tool's file masks cover.
    if (i < openssl_files) write_text(at / "c" / "openssl" / name, content);
  }
  const std::string key = (at / "engine.pem").string(), pub = (at / "engine.pub.pem").string();
  // The private key is made first because the public one is derived from it.
  if (!run({"openssl", "genpkey", "-engine", "gost", "-algorithm", "gost2001", "-pkeyopt", "paramset:B", "-out", key}) ||
      !run({"openssl", "pkey", "-engine", "gost", "-in", key, "-pubout", "-out", pub}))
    return bench;
  bench.ready = true;
  return bench;
}

// A separate copy of the path for the exit handler. The static in bench() is destroyed before that
// handler runs, since its destructor is registered after atexit is called; this variable, set up
// before main, outlives it.
fs::path made_folder;

void remove_bench_folder() {
  std::error_code ignored;
  // An empty path means that bench() was never called and there is nothing to remove.
  if (!made_folder.empty()) fs::remove_all(made_folder, ignored);
}

const ConsoleBench& bench() {
  static const ConsoleBench made = [] {
    ConsoleBench bench = make_bench();
    // Recorded even when the set is not ready, so that a partly filled folder is removed too.
    made_folder = bench.folder;
    std::atexit(remove_bench_folder);
    return bench;
  }();
  return made;
}

void per_file(benchmark::State& state, int files) {
  // Passes a count of files where the library expects bytes, so the bytes-per-second column reads
  // as files per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * files);
  // The inverted rate is elapsed time divided by files: two iterations over 1,000 files in 4
  // seconds give 0.002.
  state.counters["s_per_file"] = benchmark::Counter(static_cast<double>(state.iterations()) * files,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One process handles all 1,000 files through the mask, so its start-up cost is spread over them.
// With /p the files must already carry signatures, which the /s benchmark leaves behind.
void console_core(benchmark::State& state, const char* mode) {
  if (!bench().ready) {
    state.SkipWithError("the bench's key set, settings or engine key could not be made");
    return;
  }
  for (auto _ : state) {
    if (!run({bench().quillmark, mode, "C:\\files\\*.txt"})) {
      state.SkipWithError("quillmark failed");
      return;
    }
  }
  per_file(state, console_files);
}

// Starts one process per file. Verification reads the .sig files written by the signing run, so
// signing has to come first.
void console_openssl(benchmark::State& state, bool sign) {
  if (!bench().ready) {
    state.SkipWithError("the bench's key set, settings or engine key could not be made");
    return;
  }
  const fs::path files = bench().folder / "c" / "openssl";
  const std::string key = (bench().folder / "engine.pem").string();
  const std::string pub = (bench().folder / "engine.pub.pem").string();
  for (auto _ : state) {
    for (int i = 0; i < openssl_files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%04d.txt", i);
      const std::string file = (files / name).string(), signature = file + ".sig";
      const bool ok = sign ? run({"openssl", "dgst", "-engine", "gost", "-md_gost94", "-sign", key, "-out", signature,
                                  file})
                           : run({"openssl", "dgst", "-engine", "gost", "-md_gost94", "-verify", pub, "-signature",
                                  signature, file});
      if (!ok) {
        state.SkipWithError("openssl failed");
        return;
      }
    }
  }
  per_file(state, openssl_files);
}

// /c by subscriber 2 (the settings the other runs use), /d by the centre.
void console_crypt(benchmark::State& state, bool encrypt) {
  if (!bench().ready) {
    state.SkipWithError("the bench's key set, settings or engine key could not be made");
    return;
  }
  ::setenv("ZARN_REGISTRY_MACHINE", (encrypt ? bench().sender_settings : bench().centre_settings).c_str(), 1);
  for (auto _ : state) {
    // /c=1 addresses subscriber 1, the centre. /d works on the .CRY files left by the enciphering
    // run and therefore depends on it.
    if (!run({bench().quillmark, encrypt ? "/c=1" : "/d", encrypt ? "C:\\files\\*.txt" : "C:\\files\\*.CRY"})) {
      state.SkipWithError("quillmark failed");
      // Leaves the loop instead of returning, so that the sender's settings are put back even
      // after a failure.
      break;
    }
  }
  ::setenv("ZARN_REGISTRY_MACHINE", bench().sender_settings.c_str(), 1);
  per_file(state, console_files);
}

void crypt_openssl(benchmark::State& state, bool encrypt) {
  if (!bench().ready) {
    state.SkipWithError("the bench's key set, settings or engine key could not be made");
    return;
  }
  const fs::path files = bench().folder / "c" / "openssl";
  // Hexadecimal digits: 64 make the 32-byte key of GOST 28147-89 and 16 make its 8-byte
  // initialisation vector.
  const std::string key(64, '5'), iv(16, '7');
  for (auto _ : state) {
    for (int i = 0; i < openssl_files; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "f%04d.txt", i);
      // Deciphering reads the .enc file of the earlier enciphering run and writes to .dec, leaving
      // the source file untouched.
      const std::string file = (files / name).string(), enciphered = file + ".enc", back = file + ".dec";
      const bool ok = encrypt ? run({"openssl", "enc", "-engine", "gost", "-gost89", "-K", key, "-iv", iv, "-in", file,
                                     "-out", enciphered})
                              : run({"openssl", "enc", "-d", "-engine", "gost", "-gost89", "-K", key, "-iv", iv, "-in",
                                     enciphered, "-out", back});
      if (!ok) {
        state.SkipWithError("openssl failed");
        return;
      }
    }
  }
  per_file(state, openssl_files);
}

// Counts the content alone, without the signature blocks. Both benchmarks on this file report this
// figure, so the ratio of their rates is the ratio of their times.
constexpr std::int64_t big_file_size = std::int64_t{256} << 20;
constexpr int big_file_blocks = 10;

// The 256 MiB file with its ten signature blocks, made once.
std::string big_file() {
  // The result is kept even when it is empty, so a failed preparation is not repeated and both
  // benchmarks skip. The path is in the drive form that the core and the tool are given.
  static const std::string path = []() -> std::string {
    if (!bench().ready) return std::string();
    const fs::path folder = bench().folder / "c" / "big";
    fs::create_directories(folder);
    {
      // The enclosing block closes the stream, so all 256 MiB are flushed before cr_sign_file
      // opens the file.
      std::ofstream out(folder / "big.bin", std::ios::binary);
      std::string piece(std::size_t{1} << 20, '\0');
      std::uint32_t state = 2718281;
      for (std::int64_t done = 0; done < big_file_size; done += static_cast<std::int64_t>(piece.size())) {
        // The state wraps modulo 2 to the 32nd and carries over from piece to piece, so the pieces
        // differ. The top byte is used because the low bits of such a generator repeat after short
        // periods.
        for (char& c : piece) c = static_cast<char>((state = state * 1664525 + 1013904223) >> 24);
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      }
    }
    int flags = 0;
    cr_handle context = 0, key = 0;
    std::ifstream record_in(bench().folder / "c" / "mask.key", std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(record_in)), {});
    char id[40] = {};
    int id_size = sizeof id;
    // Opens a context on the same drives and then the key, which needs both that context and the
    // record from mask.key. A failed step skips the rest.
    bool ok = cr_init(0, "A:\\gk.db3", "A:\\uz.db3", "", nullptr, nullptr, &flags, &context) == 0 &&
              cr_init_prnd(context, "A:\\prnd.db3", 0) == 0 &&
              cr_read_skey_mk(context, record.data(), static_cast<int>(record.size()), "A:\\sign.key", id, &id_size,
                              &key) == 0;
    // Signs the same file ten times in a row, each pass starting from what the previous one left,
    // and stops at the first failure.
    for (int i = 0; ok && i < big_file_blocks; ++i) ok = cr_sign_file(context, key, "C:\\big\\big.bin") == 0;
    // Runs after failures as well. The key goes first because closing it needs the context.
    if (key != 0) cr_elgkey_close(context, key);
    if (context != 0) cr_uninit(context);
    return ok ? "C:\\big\\big.bin" : std::string();
  }();
  return path;
}

void check_blocks_core(benchmark::State& state) {
  const std::string file = big_file();
  if (file.empty()) {
    state.SkipWithError("the signed 256 MiB file could not be made");
    return;
  }
  for (auto _ : state) {
    if (!run({bench().quillmark, "/p", file})) {
      state.SkipWithError("quillmark failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * big_file_size);
}

void check_blocks_hash_pass(benchmark::State& state) {
  if (big_file().empty()) {
    state.SkipWithError("the signed 256 MiB file could not be made");
    return;
  }
  for (auto _ : state) {
    // The same file under its host path. The leading colons pick the helper namespace rather than
    // the local function bench().
    if (!::bench::core_hash_pass((bench().folder / "c" / "big" / "big.bin").string())) {
      state.SkipWithError("the hash pass failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * big_file_size);
}

void sign_core(benchmark::State& state) { console_core(state, "/s"); }
void encrypt_core(benchmark::State& state) { console_crypt(state, true); }
void decrypt_core(benchmark::State& state) { console_crypt(state, false); }
void encrypt_openssl(benchmark::State& state) { crypt_openssl(state, true); }
void decrypt_openssl(benchmark::State& state) { crypt_openssl(state, false); }
void check_core(benchmark::State& state) { console_core(state, "/p"); }
void sign_openssl(benchmark::State& state) { console_openssl(state, true); }
void check_openssl(benchmark::State& state) { console_openssl(state, false); }

}  // namespace

// Benchmarks run in the order of registration by default, and that order matters: signing comes
// before checking and enciphering before deciphering, because each second step reads files left by
// the first. Real time is used because the work is done in child processes.
BENCHMARK(sign_core)->Name("console_sign:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// A single iteration already starts 100 processes.
BENCHMARK(sign_openssl)->Name("console_sign:openssl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(check_core)->Name("console_check:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(check_openssl)->Name("console_check:openssl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(check_blocks_core)
    ->Name("console_check_10_blocks:core")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(check_blocks_hash_pass)
    ->Name("console_check_10_blocks:one_hash_pass")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(encrypt_core)->Name("console_encrypt:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(encrypt_openssl)->Name("console_encrypt:openssl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(decrypt_core)->Name("console_decrypt:core")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(decrypt_openssl)->Name("console_decrypt:openssl")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
