// The connection to the display, made by the start-up before anything is shown.
//
//   vcl::DisplayConnection display(argc, argv);   // no display: "factors: cannot open the display"
#pragma once

#include <QApplication>

namespace vcl {

inline constexpr int kExitNoDisplay = 255;

// The connection to the display. When no display can be opened (or the connection stalls) the
// program ends with exit code 255 and one line on standard error, never with the toolkit's abort;
// when memory runs out meanwhile, or a thread of the toolkit cannot be started (then or later),
// with exit code 1 and a line that says so. Its event delivery is the error guard's last net.
class DisplayConnection : public QApplication {
  Q_OBJECT
 public:
  // Of the command line only the program's name is used.
  DisplayConnection(int argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vcl
