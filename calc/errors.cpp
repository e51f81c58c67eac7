// The message table, the error kinds' shared root and the mapping of run-time errors to kinds.
#include "calc/errors.h"

#include <array>
#include <cstddef>
#include <new>

#include "calc/short_string.h"

namespace calc {
namespace {

// The texts of the message table, in Msg order.
constexpr std::array<std::string_view, 7> kMessages = {"'%s' is not a valid integer value",
                                                       "'%s' is not a valid floating point value",
                                                       "Out of memory",
                                                       "Invalid floating point operation",
                                                       "Floating point division by zero",
                                                       "Floating point overflow",
                                                       "Floating point underflow"};
// The count is tied to the last enumerator, so a text added without its Msg, or the reverse, stops
// the build.
static_assert(kMessages.size() == static_cast<std::size_t>(Msg::kUnderflow) + 1);

}  // namespace

std::string_view loadStr(Msg id) { return kMessages[static_cast<std::size_t>(id)]; }

// Needs an id whose text holds %s, which only the first two do, as the result of find goes
// unchecked. The argument is not scanned again: "%s" typed by a user stays as it is.
std::string fmtStr(Msg id, std::string_view arg) {
  const std::string_view pattern = loadStr(id);
  const std::size_t at = pattern.find("%s");
  std::string text(pattern.substr(0, at));
  text.append(arg).append(pattern.substr(at + 2));
  return shortString(text);
}

Exception::Exception(std::string_view message, const void* address)
    : message_(cutToChars(message, kMaxShortString)), address_(address) {}

// Runs the static initializer in outOfMemory() early, while there is still memory to build the
// exception.
void premakeOutOfMemory() { (void)outOfMemory(); }

std::exception_ptr outOfMemory() {
  // Built on the first call only; later calls hand out pointers to this same object.
  static const std::exception_ptr premade =
      std::make_exception_ptr(EOutOfMemory(loadStr(Msg::kOutOfMemory)));
  return premade;
}

// Rethrows to learn the type, so error must not be null. Anything but a bad_alloc comes back
// unchanged.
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
      // The shared object is thrown here, so address is dropped for this kind.
      std::rethrow_exception(outOfMemory());
    case RunError::kZeroDivide:
      throw EZeroDivide(loadStr(Msg::kZeroDivide), address);
    case RunError::kOverflow:
      throw EOverflow(loadStr(Msg::kOverflow), address);
    case RunError::kUnderflow:
      throw EUnderflow(loadStr(Msg::kUnderflow), address);
    // Kinds without a case end here too, so the function never returns normally.
    default:
      throw EInvalidOp(loadStr(Msg::kInvalidOp), address);
  }
}

}  // namespace calc
