// Error kinds, run-time errors and the program's message table.
//
// Every failure is raised as an exception of one of the kinds below, at the place where it is
// found. Low-level routines report run-time errors; raiseRunError() turns each into its kind:
//
//   raiseRunError(RunError::kZeroDivide, here)   -> throws EZeroDivide("Floating point division by zero")
//   raiseRunError(RunError::kOutOfMemory, here)  -> rethrows the one pre-made EOutOfMemory("Out of memory")
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace calc {

// The message table, one key an entry.
enum class Msg : std::uint8_t {
  kInvalidInteger,  // "'%s' is not a valid integer value"
  kInvalidFloat,    // "'%s' is not a valid floating point value"
  kOutOfMemory,
  kInvalidOp,
  kZeroDivide,
  kOverflow,
  kUnderflow,
};

// The text of a message table entry.
std::string_view loadStr(Msg id);

// A pattern of the message table with its one "%s" replaced by arg, cut to a short string. The
// argument is inserted as plain text: a "%" in it is never read as a format.
std::string fmtStr(Msg id, std::string_view arg);

// The root of every error kind: a message of at most 255 characters and the code address where
// the error was raised (null when none is known).
class Exception : public std::exception {
 public:
  explicit Exception(std::string_view message, const void* address = nullptr);

  const std::string& message() const noexcept { return message_; }
  const void* address() const noexcept { return address_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // The kind's own name, such as "EZeroDivide".
  virtual const char* className() const noexcept { return "Exception"; }

 private:
  std::string message_;
  const void* address_;
};

#define CALC_ERROR_KIND(Kind, Base)                                   \
  class Kind : public Base {                                          \
   public:                                                            \
    using Base::Base;                                                 \
    const char* className() const noexcept override { return #Kind; } \
  }

CALC_ERROR_KIND(EConvertError, Exception);
CALC_ERROR_KIND(EMathError, Exception);
CALC_ERROR_KIND(EInvalidOp, EMathError);
CALC_ERROR_KIND(EZeroDivide, EMathError);
CALC_ERROR_KIND(EOverflow, EMathError);
CALC_ERROR_KIND(EUnderflow, EMathError);
CALC_ERROR_KIND(EOutOfMemory, Exception);
CALC_ERROR_KIND(EOutOfResources, EOutOfMemory);

#undef CALC_ERROR_KIND

// Makes the pre-made out-of-memory object. Start-up calls it once, before anything can run out of
// memory; a later call does nothing.
void premakeOutOfMemory();

// The pre-made out-of-memory object, ready to be rethrown. Reporting an exhausted heap this way
// allocates nothing, and every exhaustion raises the same object.
std::exception_ptr outOfMemory();

// The error that `error` reports: the pre-made out-of-memory object when it holds std::bad_alloc
// (an exhausted heap is RunError::kOutOfMemory), otherwise `error` itself.
std::exception_ptr mapAllocationFailure(std::exception_ptr error) noexcept;

// The run-time errors that low-level routines report, by their fixed run-time error numbers (the
// numbering in which a stack fault, which the shell reports, is 202).
enum class RunError : int {
  kOutOfMemory = 1,  // the heap is exhausted: the one pre-made EOutOfMemory
  kInvalidOp = 6,    // an operation without a result, such as zero divided by zero: EInvalidOp
  kZeroDivide = 7,   // a nonzero value divided by zero: EZeroDivide
  kOverflow = 8,     // a result too large for where it goes, such as a six-byte store: EOverflow
  kUnderflow = 9,    // a result too small for where it goes: EUnderflow
};

// Raises the error kind of `error` (a value outside the list counts as kInvalidOp) as if raised
// at `address`. Never returns.
[[noreturn]] void raiseRunError(RunError error, const void* address);

// The code address that a failing step hands to raiseRunError: the caller's, which the desktop
// program's error box names. WebAssembly has no code address to name and nothing there shows one,
// while finding its caller walks the JavaScript stack, which would make each failing step of a
// search cost as much as a thousand good ones; there it is null.
#if defined(__EMSCRIPTEN__)
#define CALC_CALLER_ADDRESS() nullptr
#else
#define CALC_CALLER_ADDRESS() __builtin_return_address(0)
#endif

}  // namespace calc
