// The stack check of the program's own routines.
//
// The start-up routine and the two change handlers call checkStack() on entry with the size of
// their local data. When that data plus a reserve of kStackReserve bytes no longer fits between
// the stack pointer and the end of the thread's stack, the program halts at once with run-time
// error 202: it shows "Runtime error 202 at 0001:0A3C." (the place of the check) and ends with
// exit code 202. No error object is made and no guard is consulted.
#pragma once

#include <cstddef>

namespace vcl {

inline constexpr std::size_t kStackReserve = 1024;
inline constexpr int kStackOverflowExitCode = 202;

// Checks that localBytes + kStackReserve still fit into the calling thread's stack, down to
// stackLimit() (vcl/measures.h). The address reported on failure is the caller's, just after its
// call of this function.
[[gnu::noinline]] void checkStack(std::size_t localBytes);

// Registers, for the calling thread, the handler of a stack exhausted where no check looked: a
// fault within reach of the stack pointer ends the program with exit code 202 and the run-time
// error's text on standard error (a box cannot be shown from a fault). Any other fault goes on to
// the handler that was there before. removeStackFaultHandler() puts that one back.
void installStackFaultHandler();
void removeStackFaultHandler();

}  // namespace vcl
