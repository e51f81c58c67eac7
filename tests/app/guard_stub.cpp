// The controls' tests' stand-in for showException and fatalException.
#include "guard_stub.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "vcl/guard.h"

namespace guard_stub {

std::vector<std::string>& shown() {
  static std::vector<std::string> messages;
  return messages;
}

namespace {

std::string messageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace
}  // namespace guard_stub

namespace vcl {

void showException(std::exception_ptr error) noexcept {
  guard_stub::shown().push_back(guard_stub::messageOf(error));
}

// Ends the process as the fatal box does, so that a death test can read the message.
void fatalException(std::exception_ptr error) noexcept {
  std::fprintf(stderr, "fatal: %s\n", guard_stub::messageOf(error).c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace vcl
