// Device drivers reached by name: the touch-memory reader drivers and the
// USB token's own driver. Every call is the Windows one (CreateFileA,
// DeviceIoControl, CloseHandle); errors are Windows system error numbers.
//
// When the setting ZARN_CARRIER_SIM names a folder, a simulated back end
// with file-backed carriers answers instead, on every system (see
// platform/device_sim.h for that folder's layout). Without it, Windows asks
// the real drivers, and Linux, which has none of them, finds no device (2).
#pragma once

#include <cstdint>

namespace platform {

// Windows system error numbers the carriers meet.
enum : std::uint32_t {
  device_ok = 0,
  device_error_file_not_found = 2,   // no such device
  device_error_path_not_found = 3,
  device_error_access_denied = 5,
  device_error_invalid_handle = 6,
  device_error_not_ready = 21,       // no carrier in the reader
  device_error_write_fault = 29,
  device_error_read_fault = 30,
  device_error_gen_failure = 31,
  device_error_not_supported = 50,
  device_error_invalid_parameter = 87,
  device_error_insufficient_buffer = 122,
};

// How a device is opened (always "open existing").
struct DeviceOpenMode {
  bool read = false;               // GENERIC_READ
  bool write = false;              // GENERIC_WRITE
  bool share_read_write = false;   // FILE_SHARE_READ | FILE_SHARE_WRITE, else no sharing
  bool overlapped = false;         // FILE_FLAG_OVERLAPPED; device_control then waits for the result
};

struct Device;

// Opens the device `name` (e.g. "\\\\.\\TMDEV0"). 0 and *device set, or the
// system error with *device null.
std::uint32_t device_open(const char* name, const DeviceOpenMode& mode, Device** device);

// One device-control call. `out` may also carry input where a driver takes
// a second input buffer (touch-memory kind 3 writes). *returned (optional)
// gets the number of bytes the driver returned. 0 or the system error.
std::uint32_t device_control(Device* device, std::uint32_t code, const void* in, std::uint32_t in_length,
                             void* out, std::uint32_t out_length, std::uint32_t* returned);

void device_close(Device* device);

// Whether the simulated back end is chosen (ZARN_CARRIER_SIM is set).
bool carrier_simulation_active();

}  // namespace platform
