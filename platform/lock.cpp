#include "platform/lock.h"

#ifndef _WIN32
#include <time.h>
#endif

namespace platform {

#ifdef _WIN32
Lock::Lock() { InitializeCriticalSection(&section_); }
Lock::~Lock() { DeleteCriticalSection(&section_); }
void Lock::acquire() { EnterCriticalSection(&section_); }
void Lock::release() { LeaveCriticalSection(&section_); }
void sleep_ms(unsigned milliseconds) { Sleep(milliseconds); }
#else
Lock::Lock() { pthread_mutex_init(&mutex_, nullptr); }
Lock::~Lock() { pthread_mutex_destroy(&mutex_); }
void Lock::acquire() { pthread_mutex_lock(&mutex_); }
void Lock::release() { pthread_mutex_unlock(&mutex_); }
void sleep_ms(unsigned milliseconds) {
  timespec delay{static_cast<time_t>(milliseconds / 1000),
                 static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}
#endif

}  // namespace platform
