// The simulated carrier back end: file-backed touch-memory tablets in the
// readers of kinds 1 to 3, tokens behind the token's own driver and behind
// PC/SC readers, with faults injected through files. It stands in for the
// drivers that these machines lack, on every target, when the setting
// ZARN_CARRIER_SIM names its folder. The folder is read anew at every call,
// so tests and demos change it between (and, by counters, within) calls.
//
// Layout of the folder (every name relative to it; text files are lines of
// "key=value" or plain lines, '#' starting a comment):
//
//   tm1/  tm2/  tm3/    the reader driver of kind 1 (\\.\TMDEV0), 2
//                       (\\.\VHOLLETD), 3 (\\.\touchm0) is installed
//     carrier           the name of the carrier folder in the reader (one
//                       line); missing or empty: no tablet
//     faults            open_fail=N: the next N opens of the device fail (5)
//   kestdrv/            the token's driver (\\.\kestdrvDevice) is installed
//     tokens            one token a line: "<carrier folder> [taken]"; at
//                       most 4; its line number is the token's index
//   pcsc/
//     readers           one PC/SC reader a line: "<reader name>|<carrier
//                       folder>" (no carrier after the bar: an empty reader)
//     faults            establish_fail=N, list_fail=N, connect_fail=N
//   <carrier>/          a carrier (tablet or token)
//     rom               16 hex digits: the ROM identifier of a tablet, or
//                       the 8-byte identification a token answers to 0xA1
//     pages             the memory image (32-byte pages; bytes past its end
//                       read as 0; writes extend it; at most 256 pages)
//     moved_to          when present, the carrier now in its place (a
//                       swapped carrier); written by swap_after below
//     faults            counters, each consumed as it fires:
//       absent=1          the carrier is not there (not consumed)
//       rom_fail=N        the next N identifier reads fail
//       read_fail=N       the next N page reads fail, with read_error=E
//                         (system error, default 31; 3 = path not found)
//       write_fail=N      the next N page writes fail, nothing written
//       bad_readback=N    the next N page reads return byte 0 inverted
//       swap_after=N      N more calls reach this carrier, later ones the
//       swap_to=<name>    carrier swap_to (moved_to is written)
//       transmit_fail=N   token: the next N transmissions fail
//       status_fault=N    token: the next N answers are the status word
//       status=XXXX       status (hex, default 6A82) and nothing else
//       short_answer=N    token: the next N answers with data (0x0A, 0xA1)
//                         lose their first byte
//       long_answer=N     token: the next N answers with data gain a first
//                         byte 0xEE
//   log                 appended by the simulator, one line per call:
//                       "<device> <operation> ok|fail <code>"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sim {

// The simulation folder (ZARN_CARRIER_SIM), empty when none is set.
std::wstring root();

// `folder` + separator + `name`.
std::wstring join(const std::wstring& folder, const std::wstring& name);
std::wstring join(const std::wstring& folder, const char* name);

// Small file helpers for the simulator and for whoever sets a folder up.
bool make_folder(const std::wstring& path);
bool folder_exists(const std::wstring& path);
bool write_file(const std::wstring& path, const std::string& bytes);
bool append_file(const std::wstring& path, const std::string& bytes);
// At most `limit` bytes; false when the file cannot be opened.
bool read_file(const std::wstring& path, std::string& bytes, std::size_t limit = 1 << 16);

// One line to <root>/log (nothing without a root).
void log(const std::string& line);

// The counters and fields of a "faults" file.
class Faults {
 public:
  explicit Faults(std::wstring path);
  long get(const std::string& key, long otherwise = 0) const;
  std::string text(const std::string& key) const;
  void set(const std::string& key, const std::string& value);
  void erase(const std::string& key);
  // A counter that is above 0 is decremented and saved: true (the fault fires).
  bool take(const std::string& key);
  void save();

 private:
  std::wstring path_;
  std::vector<std::pair<std::string, std::string>> fields_;
  bool changed_ = false;
};

// Parses "key=value" lines (the faults format); malformed lines are skipped.
std::vector<std::pair<std::string, std::string>> parse_fields(const std::string& text);

// Up to 16 hex digits (spaces allowed) into bytes; false on anything else.
bool parse_hex(const std::string& text, std::vector<std::uint8_t>& bytes);

// A carrier folder as the simulated drivers see it. Each call follows
// moved_to and counts swap_after first.
class Carrier {
 public:
  static constexpr std::uint32_t capacity = 256 * 32;

  // `folder` is a full path; empty means no carrier. A counted call
  // advances swap_after; looks that are not calls of their own do not.
  explicit Carrier(std::wstring folder, bool counted_call = true);

  // The folder reached after any swap; empty when no carrier is there.
  const std::wstring& folder() const { return folder_; }
  bool present();
  Faults faults() const { return Faults(join(folder_, "faults")); }

  // 0 or a system error (21 no carrier, 31 unreadable).
  std::uint32_t read_rom(std::uint8_t rom[8]);
  // Reads `count` bytes at byte `offset` (read_fail, bad_readback apply).
  std::uint32_t read(std::uint32_t offset, std::uint32_t count, std::uint8_t* out);
  // Writes `count` bytes at `offset` (write_fail applies).
  std::uint32_t write(std::uint32_t offset, const std::uint8_t* data, std::uint32_t count);

 private:
  std::wstring folder_;
};

// The path of a carrier named in a file of the simulation folder.
std::wstring carrier_path(const std::string& name);

// The USB token's command set (class byte 0xDD) as the token answers it:
// 0x0B control (parameter 30 with the byte 5 opens, 33 selects a page,
// 34 writes one), 0x0A reads the selected page, 0xA1 the identification.
// Used by the simulated driver and PC/SC readers and by the virtual token.
class TokenCommands {
 public:
  explicit TokenCommands(std::wstring carrier_folder) : carrier_folder_(std::move(carrier_folder)) {}

  // Power off, on or reset: closed, no page selected.
  void reset();

  // Whether the transport can reach the token now (a present carrier, no
  // transmit_fail fault firing). The caller reports the transport error.
  bool reachable();

  // The answer (data, then SW1 SW2) to one command APDU of any length.
  std::vector<std::uint8_t> answer(const std::uint8_t* apdu, std::size_t length);

  const std::wstring& carrier_folder() const { return carrier_folder_; }

 private:
  std::vector<std::uint8_t> answer_command(const std::uint8_t* apdu, std::size_t length, Carrier& carrier);

  std::wstring carrier_folder_;
  bool opened_ = false;
  int selected_page_ = -1;
};

// The driver's token list (control code 0x80002000): a count byte, then up
// to 4 records of 81 bytes (index, six 16-bit serial words from ROM bytes
// 1-6, the taken byte).
constexpr std::size_t token_list_size = 325;
constexpr std::size_t token_record_size = 81;

}  // namespace platform::sim

namespace platform::sim {

// The simulated devices behind platform/device.h.
struct SimDevice;
std::uint32_t sim_device_open(const char* name, SimDevice** device);
std::uint32_t sim_device_control(SimDevice* device, std::uint32_t code, const void* in, std::uint32_t in_length,
                                 void* out, std::uint32_t out_length, std::uint32_t* returned);
void sim_device_close(SimDevice* device);

}  // namespace platform::sim
