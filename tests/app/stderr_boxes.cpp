// The boxes' stderr hook of the test builds: each box as its one line on standard error.
#include "stderr_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "vcl/message_box.h"

namespace app_test {

void reportBoxesOnStderr() {
  vcl::setMessageBoxHook([](const vcl::MessageBoxRequest& request) {
    const QByteArray line = vcl::describeMessageBox(request).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  });
}

namespace {

const bool fromEnvironment = [] {
  const char* value = std::getenv("FACTORS_TEST_MESSAGE_BOXES");
  if (value != nullptr && std::string_view(value) == "stderr") reportBoxesOnStderr();
  return true;
}();

}  // namespace
}  // namespace app_test
