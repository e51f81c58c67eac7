// A stand-in for the shell's error boxes in the controls' tests: it records what reaches them.
#pragma once

#include <string>
#include <vector>

namespace guard_stub {

// The messages of the errors shown in the error box, oldest first.
std::vector<std::string>& shown();

}  // namespace guard_stub
