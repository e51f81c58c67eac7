// A recorder of the message boxes, for every test of the window layer: while it exists, each box
// the program asks for is kept (caption, text, icon, buttons) instead of shown, and counts as
// answered with OK.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "vcl/message_box.h"

namespace app_test {

// Records every box instead of showing it; `whileShown` runs while the box would be on view.
class BoxRecorder {
 public:
  explicit BoxRecorder(std::function<void(const vcl::MessageBoxRequest&)> whileShown = {})
      : hook_([this, whileShown = std::move(whileShown)](const vcl::MessageBoxRequest& r) {
          boxes.push_back(r);
          if (whileShown) whileShown(r);
        }) {}

  std::vector<vcl::MessageBoxRequest> boxes;

 private:
  vcl::ScopedMessageBoxHook hook_;
};

}  // namespace app_test
