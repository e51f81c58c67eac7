// TForm: the design values of a form description made into the window (palette, font, frame
// size, scaling and scrolling).
#include "vcl/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "vcl/measures.h"

namespace vcl {
namespace {

// a * m / d rounded half away from zero, as the layout's scaling rounds.
int mulDiv(int a, int m, int d) {
  const long long p = static_cast<long long>(a) * m;
  const long long q = (2 * std::llabs(p) + d) / (2LL * d);
  return static_cast<int>(p < 0 ? -q : q);
}

QPalette buttonFacePalette(QPalette p) {
  using R = QPalette::ColorRole;
  // Grouped by colour: the roles of one group are drawn alike.
  for (R role : {R::Window, R::Button, R::Midlight}) p.setColor(role, clBtnFace);
  for (R role : {R::WindowText, R::ButtonText, R::Text, R::Shadow}) p.setColor(role, clWindowText);
  for (R role : {R::Mid, R::Dark}) p.setColor(role, clBtnShadow);
  p.setColor(R::Base, clWindow);
  p.setColor(R::Light, clBtnHighlight);
  p.setColor(R::Highlight, clHighlight);
  p.setColor(R::HighlightedText, clHighlightText);
  return p;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

TForm::~TForm() = default;

void TForm::Loaded() {
  // The font: its height is given at the designed resolution and follows the display's.
  const int dpi = logicalDpiY();
  QFont font(fontName_);
  font.setPixelSize(std::abs(mulDiv(fontHeight_, dpi, pixelsPerInch_)));
  measuredTextHeight_ = textHeight(font);
  if (measuredTextHeight_ != textHeight_ && textHeight_ > 0) {
    scaleM_ = measuredTextHeight_;
    scaleD_ = textHeight_;
    font.setPixelSize(std::abs(mulDiv(font.pixelSize(), scaleM_, scaleD_)));
  }
  setFont(font);
  setPalette(buttonFacePalette(palette()));
  setAutoFillBackground(true);

  // The controls move, in their creation order, into a client area that scrolls them together.
  const QObjectList made = children();
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setWidgetResizable(true);
  scrollArea_->setFocusPolicy(Qt::NoFocus);  // the first focus goes to the first control
  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("client"));
  client_->setAutoFillBackground(true);
  int right = 0;
  int bottom = 0;
  for (QObject* child : made) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr) continue;
    const QRect designed = control->geometry();
    const QRect placed(
        mulDiv(designed.x(), scaleM_, scaleD_), mulDiv(designed.y(), scaleM_, scaleD_),
        mulDiv(designed.width(), scaleM_, scaleD_), mulDiv(designed.height(), scaleM_, scaleD_));
    control->setParent(client_);
    control->setGeometry(placed);
    right = std::max(right, placed.x() + placed.width());
    bottom = std::max(bottom, placed.y() + placed.height());
  }
  extent_ = QSize(right, bottom);
  client_->setMinimumSize(extent_);
  scrollArea_->setWidget(client_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scrollArea_);

  // The designed place and outer size, whatever the screen: the window is not moved onto it.
  setAttribute(Qt::WA_Moved);
  move(left_, top_);
  resize(width_, height_);
}

void TForm::applyOuterSize() {
  // Width and Height include the frame, which is known once the window manager has framed the
  // window; until then (and on platforms without frames) the client area takes the whole size.
  const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
  if (!outerSizePending_ && frame == appliedFrame_) return;
  outerSizePending_ = false;
  appliedFrame_ = frame;
  resize(width_ - frame.left() - frame.right(), height_ - frame.top() - frame.bottom());
  move(left_, top_);
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyOuterSize();
}

bool TForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::WindowActivate:
    case QEvent::Expose:
      if (isVisible() && !isMaximized() && !isMinimized() && !isFullScreen() &&
          windowHandle() != nullptr && windowHandle()->frameMargins() != appliedFrame_ &&
          appliedFrame_.isNull()) {
        applyOuterSize();
      }
      break;
    default:
      break;
  }
  return handled;
}

void TForm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Closing the main window ends the program, whatever other windows are open.
  if (event->isAccepted() && isMainForm_) {
    QCoreApplication::quit();
  }
}

}  // namespace vcl

// The meta-object code stays with the classes it belongs to.
#include "moc_form.cpp"
