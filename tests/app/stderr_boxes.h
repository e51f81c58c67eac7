// The boxes' test hook, linked into test builds only: every box is written as its one line
// (vcl::describeMessageBox) on standard error and counts as answered with OK, so that a whole
// start-up can run in a subprocess without a person to close its boxes.
//
// A test program calls reportBoxesOnStderr(); the test build of the program takes the hook at
// start when FACTORS_TEST_MESSAGE_BOXES=stderr is in its environment. The shipped program knows
// neither.
#pragma once

namespace app_test {

void reportBoxesOnStderr();

}  // namespace app_test
