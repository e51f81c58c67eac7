#include "vcl/stack_check.h"

#include <pthread.h>

#include <cstdint>

#include "vcl/application.h"

namespace vcl {
namespace {

const void* testLimit = nullptr;

// The lowest usable address of the calling thread's stack (the stack grows downwards on x86-64).
std::uintptr_t threadStackEnd() {
  thread_local const std::uintptr_t end = [] {
    std::uintptr_t lowest = 0;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* address = nullptr;
      std::size_t size = 0;
      std::size_t guard = 0;
      if (pthread_attr_getstack(&attr, &address, &size) == 0) {
        lowest = reinterpret_cast<std::uintptr_t>(address);
      }
      if (pthread_attr_getguardsize(&attr, &guard) == 0) lowest += guard;
      pthread_attr_destroy(&attr);
    }
    return lowest;
  }();
  return end;
}

}  // namespace

void checkStack(std::size_t localBytes) {
  const void* caller = __builtin_return_address(0);
  const auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t end =
      testLimit != nullptr ? reinterpret_cast<std::uintptr_t>(testLimit) : threadStackEnd();
  const std::uintptr_t needed = localBytes + kStackReserve;
  if (sp < end || sp - end < needed) {
    runtimeErrorHalt(kStackOverflowExitCode, caller);
  }
}

void setStackLimitForTesting(const void* lowest) { testLimit = lowest; }

}  // namespace vcl
