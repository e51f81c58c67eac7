// The tooltips of the result fields: our own small window and the controller that shows it.
//
// Qt's own tooltip has other delays and hides itself after a while; these rules are ours:
//
//   new vcl::THintController(app);   // tooltips switched on for the whole program
//
// A TEdit whose ShowHint is true shows the part of its Hint before the first "|" (at most 255
// characters; nothing for an empty text) once the pointer has rested on it for 800 ms while a
// window of the program is active, just below the field, and only while the pointer is on a part
// of the field in view. It stays until the pointer moves to a place without a tooltip, a key or
// mouse button is pressed or released, the wheel turns, or the program is activated or
// deactivated; moving straight onto another such field shows that one at once, and while the
// pointer still rests on a field a new 800 ms delay starts after every hide.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class QWindow;

namespace vcl {

class TEdit;

// The one-shot timer of the tooltip delay. Tests hand the controller one whose time they run by
// hand.
class HintTimer {
 public:
  virtual ~HintTimer() = default;
  // Calls `elapsed` once, `delay` from now, unless stopped or started again before. Raises
  // calc::EOutOfResources with "Not enough timers available" when no timer can be had.
  virtual void start(std::chrono::milliseconds delay, std::function<void()> elapsed) = 0;
  virtual void stop() = 0;
};

// The tooltip window: pale yellow with a one-pixel border, in the small sans font.
class THintWindow : public QWidget {
  Q_OBJECT

 public:
  THintWindow();

  // Shows `text` just below `field` (global coordinates), kept on the field's screen.
  void activateHint(const QString& text, const QRect& field);
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class THintController : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kHintPause{800};

  // Installs the controller as an event filter of the application; a null timer is the event
  // loop's own.
  explicit THintController(QObject* parent, std::unique_ptr<HintTimer> timer = nullptr);
  ~THintController() override;

  // Replaces the delay's timer, hiding a tooltip on view; lets tests of a whole window drive the
  // application's own controller by hand.
  void setTimer(std::unique_ptr<HintTimer> timer);

  // The tooltip window while a tooltip is on view, else null.
  THintWindow* shownHint() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void handle(QObject* watched, QEvent* event);
  void pointerAt(QWindow* window, QPoint global);
  void pointerOver(TEdit* control);
  void cancelHint();
  void showHint();
  void hideHint();
  void restartDelay();

  std::unique_ptr<HintTimer> timer_;
  std::unique_ptr<THintWindow> window_;  // made when first needed
  // The field with a tooltip under the pointer, held as a widget: a field being destroyed still
  // sends events as a QWidget after it has stopped being a TEdit.
  QPointer<QWidget> control_;
  QPoint pointer_;  // where the pointer was last seen, in global coordinates
  bool shown_ = false;
};

}  // namespace vcl
