#include "platform/device.h"

#include "platform/device_sim.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

struct Device {
  sim::SimDevice* simulated = nullptr;
#ifdef _WIN32
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool overlapped = false;
#endif
};

bool carrier_simulation_active() { return !sim::root().empty(); }

std::uint32_t device_open(const char* name, const DeviceOpenMode& mode, Device** device) {
  if (device == nullptr) return device_error_invalid_parameter;
  *device = nullptr;
  if (name == nullptr) return device_error_invalid_parameter;
  if (carrier_simulation_active()) {
    sim::SimDevice* simulated = nullptr;
    std::uint32_t error = sim::sim_device_open(name, &simulated);
    if (error != device_ok) return error;
    *device = new Device;
    (*device)->simulated = simulated;
    return device_ok;
  }
#ifdef _WIN32
  DWORD access = (mode.read ? GENERIC_READ : 0) | (mode.write ? GENERIC_WRITE : 0);
  DWORD share = mode.share_read_write ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
  DWORD flags = mode.overlapped ? FILE_FLAG_OVERLAPPED : 0;
  HANDLE handle = CreateFileA(name, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error != 0 ? static_cast<std::uint32_t>(error) : static_cast<std::uint32_t>(device_error_file_not_found);
  }
  *device = new Device;
  (*device)->handle = handle;
  (*device)->overlapped = mode.overlapped;
  return device_ok;
#else
  // None of these drivers exists outside Windows.
  (void)mode;
  return device_error_file_not_found;
#endif
}

std::uint32_t device_control(Device* device, std::uint32_t code, const void* in, std::uint32_t in_length,
                             void* out, std::uint32_t out_length, std::uint32_t* returned) {
  if (returned != nullptr) *returned = 0;
  if (device == nullptr) return device_error_invalid_handle;
  if (device->simulated != nullptr)
    return sim::sim_device_control(device->simulated, code, in, in_length, out, out_length, returned);
#ifdef _WIN32
  DWORD got = 0;
  BOOL ok;
  if (device->overlapped) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) return GetLastError();
    ok = DeviceIoControl(device->handle, code, const_cast<void*>(in), in_length, out, out_length, &got,
                         &overlapped);
    if (!ok && GetLastError() == ERROR_IO_PENDING)
      ok = GetOverlappedResult(device->handle, &overlapped, &got, TRUE);
    DWORD error = ok ? 0 : GetLastError();
    CloseHandle(overlapped.hEvent);
    if (!ok) return error != 0 ? static_cast<std::uint32_t>(error) : static_cast<std::uint32_t>(device_error_gen_failure);
  } else {
    ok = DeviceIoControl(device->handle, code, const_cast<void*>(in), in_length, out, out_length, &got, nullptr);
    if (!ok) {
      DWORD error = GetLastError();
      return error != 0 ? static_cast<std::uint32_t>(error) : static_cast<std::uint32_t>(device_error_gen_failure);
    }
  }
  if (returned != nullptr) *returned = got;
  return device_ok;
#else
  (void)code, (void)in, (void)in_length, (void)out, (void)out_length;
  return device_error_invalid_handle;
#endif
}

void device_close(Device* device) {
  if (device == nullptr) return;
  if (device->simulated != nullptr) sim::sim_device_close(device->simulated);
#ifdef _WIN32
  if (device->handle != INVALID_HANDLE_VALUE) CloseHandle(device->handle);
#endif
  delete device;
}

}  // namespace platform
