// The one seam through which the program shows its message boxes.
//
// Every box of the program (the error box, the fatal error box, the run-time error box) is shown
// by messageBox(). Users get a real modal box; a test installs a hook instead and reads the
// caption, text, icon and buttons, and the box counts as answered with OK when the hook returns:
//
//   vcl::ScopedMessageBoxHook hook([&](const vcl::MessageBoxRequest& r) { seen.push_back(r); });
#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vcl {

enum class BoxIcon { kNone, kCritical };
enum class BoxButtons { kOk };

struct MessageBoxRequest {
  // No value: a box without a caption of its own, which shows an empty title.
  std::optional<QString> caption;
  QString text;
  BoxIcon icon = BoxIcon::kCritical;
  BoxButtons buttons = BoxButtons::kOk;
  // True for the boxes that must be answered before anything else of the program runs.
  bool systemModal = false;
};

using MessageBoxHook = std::function<void(const MessageBoxRequest&)>;

// Shows the box and returns when it has been answered (OK is its only answer). Before the display
// connection exists, and on any thread but the window's, no box can be made: the program's name
// and the text go to standard error instead, as in
//   factors: Exception EOutOfMemory in
//   module libQt6DBus.so.6 at 0003:1A2C.
//   Out of memory.
void messageBox(const MessageBoxRequest& request);

// Makes the calling thread the window's, the one on which boxes are shown; called by the display
// connection before the toolkit starts threads of its own.
void setWindowThread();
bool onWindowThread();

// Replaces the real box by `hook` (an empty hook restores the real box); returns the previous.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

class ScopedMessageBoxHook {
 public:
  explicit ScopedMessageBoxHook(MessageBoxHook hook)
      : previous_(setMessageBoxHook(std::move(hook))) {}
  ~ScopedMessageBoxHook() { setMessageBoxHook(std::move(previous_)); }
  ScopedMessageBoxHook(const ScopedMessageBoxHook&) = delete;
  ScopedMessageBoxHook& operator=(const ScopedMessageBoxHook&) = delete;

 private:
  MessageBoxHook previous_;
};

// The one-line form in which the test builds' hook reports every box on standard error, e.g.
//   message box: caption="factors" icon=critical buttons=ok text="'1x' is not a valid integer value."
// Line feeds and backslashes in the texts are written as \n and \\.
QString describeMessageBox(const MessageBoxRequest& request);

}  // namespace vcl
