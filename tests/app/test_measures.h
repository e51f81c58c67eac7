// The measures of the window layer as the test suites link them: the real ones until a test sets
// its own, so that a test can give a form another text height or a check less stack than the
// thread has. The programs link the real measures and have no such setters.
#pragma once

namespace app_test {

// The text height that the next forms take (0: the font's own again).
void setTextHeight(int height);

// `lowest` becomes the end of the stack for the next checks (nullptr: the thread's own end
// again), so that a test can exhaust the stack without recursing.
void setStackLimit(const void* lowest);

}  // namespace app_test
