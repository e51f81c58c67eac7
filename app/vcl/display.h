// The connection to the display, made by the start-up before anything is shown.
//
//   vcl::DisplayConnection display(argc, argv);   // no display: "factors: cannot open the display"
#pragma once

#include <QApplication>

namespace vcl {

inline constexpr int kExitNoDisplay = 255;
// The display went away while the window was open (the X server ended, the compositor quit).
inline constexpr int kExitDisplayLost = 254;

// The connection to the display. When no display can be opened (or the connection stalls) the
// program ends with exit code 255 and one line on standard error, never with the toolkit's abort;
// when memory runs out meanwhile, or a thread of the toolkit cannot be started (then or later),
// with exit code 1 and a line that says so. A display lost later ends it with exit code 254 and
// "factors: the connection to the display was lost". Of the toolkit's own messages, the two
// warnings that normal use gives (no XDG_RUNTIME_DIR, no compose table for the locale) are
// dropped; every other one still reaches standard error. Its event delivery is the error guard's
// last net.
class DisplayConnection : public QApplication {
  Q_OBJECT
 public:
  // Of the command line only the program's name is used.
  DisplayConnection(int argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vcl
