// The real message box, looked at while it is on view:
//
//   app_test::lookAtShownBox([] { vcl::messageBox(request); },
//                            [](QMessageBox& box) { title = box.windowTitle(); });
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>

namespace app_test {

// Runs `show`, which shows a modal box; once the box is visible, `look` sees it and the box is
// answered with OK.
inline void lookAtShownBox(const std::function<void()>& show,
                           const std::function<void(QMessageBox&)>& look) {
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    poll.stop();
    look(*box);
    box->accept();
  });
  poll.start();
  show();
}

}  // namespace app_test
