// The window layer's measures in the test suites: the real ones unless a test has set its own.
#include "test_measures.h"

#include <QFontMetrics>

#include "vcl/measures.h"

namespace {

int textHeightSet = 0;
const void* stackLimitSet = nullptr;

}  // namespace

namespace app_test {

void setTextHeight(int height) { textHeightSet = height; }

void setStackLimit(const void* lowest) { stackLimitSet = lowest; }

}  // namespace app_test

namespace vcl {

int textHeight(const QFont& font) {
  return textHeightSet != 0 ? textHeightSet : QFontMetrics(font).height();
}

std::uintptr_t stackLimit() {
  return stackLimitSet != nullptr ? reinterpret_cast<std::uintptr_t>(stackLimitSet)
                                  : threadStackEnd();
}

}  // namespace vcl
