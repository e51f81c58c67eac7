// The message table, the error kinds' shared root and the mapping of run-time errors to kinds.
#include "calc/errors.h"

#include <new>

#include "calc/short_string.h"

namespace calc {

std::string_view loadStr(Msg id) {
  switch (id) {
    case Msg::kInvalidInteger:
      return "'%s' is not a valid integer value";
    case Msg::kInvalidFloat:
      return "'%s' is not a valid floating point value";
    case Msg::kOutOfMemory:
      return "Out of memory";
    case Msg::kInvalidOp:
      return "Invalid floating point operation";
    case Msg::kZeroDivide:
      return "Floating point division by zero";
    case Msg::kOverflow:
      return "Floating point overflow";
    case Msg::kUnderflow:
      return "Floating point underflow";
  }
  return {};
}

std::string fmtStr(Msg id, std::string_view arg) {
  const std::string_view pattern = loadStr(id);
  const std::size_t at = pattern.find("%s");
  std::string text(pattern.substr(0, at));
  text.append(arg).append(pattern.substr(at + 2));
  return shortString(text);
}

Exception::Exception(std::string_view message, const void* address)
    : message_(cutToChars(message, kMaxShortString)), address_(address) {}

void installErrorMapping() { (void)outOfMemory(); }

std::exception_ptr outOfMemory() {
  static const std::exception_ptr premade =
      std::make_exception_ptr(EOutOfMemory(loadStr(Msg::kOutOfMemory)));
  return premade;
}

std::exception_ptr mapAllocationFailure(std::exception_ptr error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return outOfMemory();
  } catch (...) {
    return error;
  }
}

void raiseRunError(RunError error, const void* address) {
  switch (error) {
    case RunError::kOutOfMemory:
      std::rethrow_exception(outOfMemory());
    case RunError::kZeroDivide:
      throw EZeroDivide(loadStr(Msg::kZeroDivide), address);
    case RunError::kOverflow:
      throw EOverflow(loadStr(Msg::kOverflow), address);
    case RunError::kUnderflow:
      throw EUnderflow(loadStr(Msg::kUnderflow), address);
    default:
      throw EInvalidOp(loadStr(Msg::kInvalidOp), address);
  }
}

}  // namespace calc
