// The tooltip window and its controller: the delay, the placement, the hiding and the painting.
#include "vcl/hint.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "calc/errors.h"
#include "vcl/edit.h"
#include "vcl/guard.h"
#include "vcl/resource_errors.h"
#include "vcl/short_text.h"

namespace vcl {

namespace {

const QColor kHintColor(255, 255, 128);
const QColor kHintBorder(0, 0, 0);
const QColor kHintTextColor(0, 0, 0);
// The text sits two pixels from the left and top border and four from the right one.
constexpr int kPadLeft = 2;
constexpr int kPadTop = 2;
constexpr int kPadRight = 4;

// The delay on the event loop's own timers.
class LoopTimer final : public QObject, public HintTimer {
 public:
  void start(std::chrono::milliseconds delay, std::function<void()> elapsed) override {
    stop();
    // A coarse timer may fire up to 5 % early; the delay is never shorter than asked.
    id_ = startTimer(delay, Qt::PreciseTimer);
    if (id_ == 0) throw calc::EOutOfResources(kNotEnoughTimers);
    elapsed_ = std::move(elapsed);
  }
  void stop() override {
    if (id_ != 0) killTimer(id_);
    id_ = 0;
  }

 protected:
  void timerEvent(QTimerEvent* event) override {
    if (event->timerId() != id_) return;
    stop();
    auto elapsed = std::move(elapsed_);
    if (elapsed) elapsed();
  }

 private:
  int id_ = 0;
  std::function<void()> elapsed_;
};

QWidget* topLevelOf(QWindow* window) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->windowHandle() == window) return w;
  }
  return nullptr;
}

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

}  // namespace

THintWindow::THintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
}

void THintWindow::activateHint(const QString& text, const QRect& field) {
  text_ = text;
  const QFontMetrics fm = fontMetrics();
  const QSize size(fm.horizontalAdvance(text) + kPadLeft + kPadRight + 2,
                   fm.height() + kPadTop + 2);
  QRect r(QPoint(field.left(), field.bottom() + 1), size);
  QScreen* screen = QGuiApplication::screenAt(field.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) {
    const QRect area = screen->geometry();
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.left() < area.left()) r.moveLeft(area.left());
    // No room below the field: above it, so that the field stays visible.
    if (r.bottom() > area.bottom()) r.moveBottom(field.top() - 1);
    if (r.top() < area.top()) r.moveTop(area.top());
  }
  setGeometry(r);
  update();
  show();
}

void THintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kHintColor);
  p.setPen(kHintBorder);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(kHintTextColor);
  p.drawText(QPoint(1 + kPadLeft, 1 + kPadTop + fontMetrics().ascent()), text_);
}

THintController::THintController(QObject* parent, std::unique_ptr<HintTimer> timer)
    : QObject(parent), timer_(std::move(timer)) {
  if (!timer_) timer_ = std::make_unique<LoopTimer>();
  qApp->installEventFilter(this);
}

THintController::~THintController() {
  if (qApp != nullptr) {
    qApp->removeEventFilter(this);
  } else {
    // A widget must not be destroyed after the application object; the process is ending.
    (void)window_.release();
  }
}

void THintController::setTimer(std::unique_ptr<HintTimer> timer) {
  hideHint();
  timer_ = timer ? std::move(timer) : std::make_unique<LoopTimer>();
}

THintWindow* THintController::shownHint() const { return shown_ ? window_.get() : nullptr; }

bool THintController::eventFilter(QObject* watched, QEvent* event) {
  // Outside every window's handling: an error here ends the program.
  fatalOnThrow([&] { handle(watched, event); });
  return false;
}

void THintController::handle(QObject* watched, QEvent* event) {
  // A field that went away or out of view takes its tooltip with it.
  if (shown_ && (control_.isNull() || !control_->isVisible())) {
    hideHint();
    control_ = nullptr;
  }
  const QEvent::Type type = event->type();
  if (isInput(type)) {
    cancelHint();
    return;
  }
  switch (type) {
    case QEvent::MouseMove:
    case QEvent::Enter:
      // The window under the pointer sees every move, tracked by its widgets or not.
      if (auto* window = qobject_cast<QWindow*>(watched)) {
        if (const auto* pointer = dynamic_cast<const QSinglePointEvent*>(event)) {
          pointerAt(window, pointer->globalPosition().toPoint());
        }
      }
      break;
    case QEvent::Leave:
      if (qobject_cast<QWindow*>(watched) != nullptr) pointerOver(nullptr);
      break;
    case QEvent::Hide:
      if (watched == control_) pointerOver(nullptr);
      break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
          watched != window_.get()) {
        cancelHint();
      }
      break;
    default:
      break;
  }
}

void THintController::pointerAt(QWindow* window, QPoint global) {
  if (window_ && window == window_->windowHandle()) return;
  pointer_ = global;
  TEdit* control = nullptr;
  if (QWidget* top = topLevelOf(window)) {
    for (QWidget* w = top->childAt(top->mapFromGlobal(global)); w != nullptr && w != top;
         w = w->parentWidget()) {
      if ((control = qobject_cast<TEdit*>(w)) != nullptr) break;
    }
  }
  pointerOver(control);
}

void THintController::pointerOver(TEdit* control) {
  if (control != nullptr && !control->ShowHint()) control = nullptr;
  if (control == control_) return;
  const bool wasShown = shown_;
  hideHint();
  control_ = control;
  if (control_ == nullptr) return;
  if (wasShown) {
    showHint();
  } else {
    restartDelay();
  }
}

void THintController::cancelHint() {
  hideHint();
  if (control_ != nullptr) restartDelay();
}

void THintController::restartDelay() {
  timer_->start(kHintPause, [this] { fatalOnThrow([this] { showHint(); }); });
}

void THintController::showHint() {
  auto* field = qobject_cast<TEdit*>(control_.data());
  if (field == nullptr || !field->isVisible() || QApplication::activeWindow() == nullptr) return;
  // The field may have scrolled away under the resting pointer (the wheel, the scroll bars'
  // keys), out of the window's visible client area.
  if (!field->visibleRegion().contains(field->mapFromGlobal(pointer_))) return;
  const QString text = tooltipOfHint(field->Hint());
  if (text.isEmpty()) return;
  if (!window_) window_ = std::make_unique<THintWindow>();
  window_->activateHint(text, QRect(field->mapToGlobal(QPoint(0, 0)), field->size()));
  shown_ = true;
}

void THintController::hideHint() {
  timer_->stop();
  if (shown_ && window_) window_->hide();
  shown_ = false;
}

}  // namespace vcl
