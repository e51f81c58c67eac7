// The stack check of the program's routines and the handler of a stack fault where no check
// looked.
#include "vcl/stack_check.h"

#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "vcl/error_boxes.h"
#include "vcl/measures.h"

namespace vcl {

// The stack grows downwards on both processors that the check knows.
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

void checkStack(std::size_t localBytes) {
  const void* caller = __builtin_return_address(0);
  const auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const std::uintptr_t end = stackLimit();
  const std::uintptr_t needed = localBytes + kStackReserve;
  if (sp < end || sp - end < needed) {
    runtimeErrorHalt(kStackOverflowExitCode, caller);
  }
}

namespace {

// A fault this close to the stack pointer is a push, a call or a new frame that found no stack.
constexpr std::uintptr_t kStackFaultReach = 64 * 1024;

struct sigaction previousAction;
bool handlerInstalled = false;
alignas(16) char faultStack[64 * 1024];  // the handler runs here: the thread's own stack is full

// The faulting thread's stack pointer and program counter, as the processor saved them.
#if defined(__x86_64__)
std::uintptr_t savedStackPointer(const ucontext_t* uc) { return uc->uc_mcontext.gregs[REG_RSP]; }
std::uintptr_t savedProgramCounter(const ucontext_t* uc) { return uc->uc_mcontext.gregs[REG_RIP]; }
#elif defined(__aarch64__)
std::uintptr_t savedStackPointer(const ucontext_t* uc) { return uc->uc_mcontext.sp; }
std::uintptr_t savedProgramCounter(const ucontext_t* uc) { return uc->uc_mcontext.pc; }
#else
#error "the stack check needs the saved registers of this processor"
#endif

void onStackFault(int, siginfo_t* info, void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
  const auto sp = savedStackPointer(uc);
  const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t distance = fault > sp ? fault - sp : sp - fault;
  if (info->si_code <= 0 || distance > kStackFaultReach) {
    // Not ours. A fault happens again on return and reaches the previous handler; a signal that
    // was sent is sent again.
    sigaction(SIGSEGV, &previousAction, nullptr);
    if (info->si_code <= 0) raise(SIGSEGV);
    return;
  }
  const auto* pc = reinterpret_cast<const void*>(savedProgramCounter(uc));
  // No heap memory: the fault may have come from inside the allocator. The address text fits
  // into a string's own buffer.
  static constexpr char kPrefix[] = "Runtime error 202 at ";
  const std::string address = codeAddressText(pc);
  char text[sizeof kPrefix + 16];
  std::size_t n = sizeof kPrefix - 1;
  std::memcpy(text, kPrefix, n);
  std::memcpy(text + n, address.data(), address.size());
  n += address.size();
  text[n++] = '.';
  text[n++] = '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text, n);
  _exit(kStackOverflowExitCode);
}

}  // namespace

void installStackFaultHandler() {
  if (handlerInstalled) return;
  stack_t alternate{};
  alternate.ss_sp = faultStack;
  alternate.ss_size = sizeof faultStack;
  if (sigaltstack(&alternate, nullptr) != 0) return;
  struct sigaction action {};
  action.sa_sigaction = onStackFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  handlerInstalled = sigaction(SIGSEGV, &action, &previousAction) == 0;
}

void removeStackFaultHandler() {
  if (!handlerInstalled) return;
  sigaction(SIGSEGV, &previousAction, nullptr);
  handlerInstalled = false;
}

}  // namespace vcl
