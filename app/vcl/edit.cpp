#include "vcl/edit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <limits>

#include "vcl/guard.h"
#include "vcl/hint.h"

namespace vcl {

namespace {

// The sunken look: a shadow line above and left of the one-pixel border and a highlight line
// below and right of it, so two pixels on each side belong to the frame.
constexpr int kFrameWidth = 2;
const QColor kBtnShadow(128, 128, 128);
const QColor kBtnHighlight(255, 255, 255);
const QColor kWindowFrame(0, 0, 0);

}  // namespace

QString cutToChars(const QString& text, qsizetype maxChars) {
  qsizetype pos = 0;
  for (qsizetype n = 0; n < maxChars && pos < text.size(); ++n) {
    const bool pair =
        text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate();
    pos += pair ? 2 : 1;
  }
  return pos == text.size() ? text : text.left(pos);
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  // The field has no length limit of its own; the toolkit's default of 32767 would be one.
  setMaxLength(std::numeric_limits<int>::max());
  setFrame(false);
  setTextMargins(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth);
  // textEdited covers typing, deleting, cut, paste, undo and redo, and never a programmatic
  // setText, so the designed texts and the recalculation's writes raise nothing.
  connect(this, &QLineEdit::textEdited, this, [this] { userChanged(); });
}

QString TEdit::Text() const { return cutToChars(text(), kMaxShortText); }

void TEdit::SetHint(const QString& hint) {
  hint_ = hint;
  setAccessibleDescription(THintController::hintText(hint));
}

void TEdit::SetText(const QString& text) {
  if (text != this->text()) setText(text);
}

void TEdit::userChanged() {
  if (!OnChange) return;
  guarded([this] { OnChange(this); });
}

void TEdit::focusInEvent(QFocusEvent* event) {
  const bool firstFocus = !hadFocus_;
  hadFocus_ = true;
  QLineEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::MouseFocusReason:  // the caret goes where the user clicked
    case Qt::PopupFocusReason:  // back from a context menu: keep what was there
      break;
    case Qt::ActiveWindowFocusReason:
      if (firstFocus) {
        selectAll();  // the first focus at the window's first activation
      } else if (keptStart_ >= 0) {
        if (keptCaretAtStart_) {
          setSelection(keptStart_ + keptLength_, -keptLength_);
        } else {
          setSelection(keptStart_, keptLength_);
        }
      }
      break;
    default:  // Tab, Shift+Tab and every other move of the focus from the keyboard
      selectAll();
      break;
  }
  keptStart_ = -1;
}

void TEdit::focusOutEvent(QFocusEvent* event) {
  keptStart_ = -1;
  // The focus leaves the window (a deactivation, or the window disabled under an error box): the
  // selection is put back when the window gives the field the focus again.
  const bool leavesWindow =
      event->reason() == Qt::ActiveWindowFocusReason || QApplication::focusWidget() == nullptr;
  if (leavesWindow && hasSelectedText()) {
    keptStart_ = selectionStart();
    keptLength_ = selectionLength();
    keptCaretAtStart_ = cursorPosition() == keptStart_;
  }
  QLineEdit::focusOutEvent(event);
  // Without the focus the selection is not drawn; a deactivation keeps it to put it back later.
  // A context menu takes the focus only while it is open and works on the selection, which stays.
  if (event->reason() != Qt::PopupFocusReason && hasSelectedText()) {
    const int caret = cursorPosition();
    deselect();
    setCursorPosition(caret);
  }
}

void TEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter p(this);
  const QRect r = rect();
  const int right = r.right();
  const int bottom = r.bottom();
  p.setPen(kBtnShadow);
  p.drawLine(0, 0, right - 1, 0);
  p.drawLine(0, 0, 0, bottom - 1);
  p.setPen(kBtnHighlight);
  p.drawLine(0, bottom, right, bottom);
  p.drawLine(right, 0, right, bottom);
  p.setPen(kWindowFrame);
  p.drawRect(r.adjusted(1, 1, -2, -2));
}

}  // namespace vcl
