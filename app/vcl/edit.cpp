// TEdit on QLineEdit: the change event per user edit, the short-string read, the focus and
// selection rules, one level of undo and the sunken frame.
#include "vcl/edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "vcl/colors.h"
#include "vcl/guard.h"

namespace vcl {

namespace {

// The sunken look: a shadow line above and left of the one-pixel border and a highlight line
// below and right of it, so two pixels on each side belong to the frame.
constexpr int kFrameWidth = 2;

// The toolkit's own margin between a line edit's contents rectangle and its text.
constexpr int kLineMargin = 2;

const QChar kEllipsis(0x2026);

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The length of a scientific text's exponent ("E36", "E-5"), 0 when the text has none.
qsizetype exponentLength(const QString& text) {
  qsizetype i = text.size();
  while (i > 0 && isDigit(text.at(i - 1))) --i;
  if (i == text.size()) return 0;
  if (i > 0 && (text.at(i - 1) == u'-' || text.at(i - 1) == u'+')) --i;
  if (i > 1 && text.at(i - 1) == u'E') return text.size() - (i - 1);
  return 0;
}

}  // namespace

QString shortForm(const QString& text, const QFontMetrics& metrics, int room) {
  if (metrics.horizontalAdvance(text) <= room) return text;
  const qsizetype tail = exponentLength(text);
  const QString exponent = text.right(tail);
  const QString mantissa = text.left(text.size() - tail);
  // The sign and the digits before the separator stay whole: "-1234…" for -123457 would read
  // as a number ten times smaller.
  qsizetype whole = mantissa.startsWith(u'-') ? 1 : 0;
  while (whole < mantissa.size() && isDigit(mantissa.at(whole))) ++whole;
  const qsizetype least = std::max<qsizetype>(whole, 1);
  for (qsizetype keep = mantissa.size() - 1; keep > least; --keep) {
    // The kept part ends in a digit: "1.…" would hide what the value is.
    if (!isDigit(mantissa.at(keep - 1))) continue;
    const QString candidate = mantissa.left(keep) + kEllipsis + exponent;
    if (metrics.horizontalAdvance(candidate) <= room) return candidate;
  }
  return least < mantissa.size() ? mantissa.left(least) + kEllipsis + exponent : text;
}

QFont fittingFont(const QFont& font, const QString& text, int room) {
  // Pixel steps down to a size that is still read without effort.
  constexpr int kSmallest = 8;
  QFont smaller = font;
  for (int size = QFontInfo(font).pixelSize() - 1; size >= kSmallest; --size) {
    smaller.setPixelSize(size);
    if (QFontMetrics(smaller).horizontalAdvance(text) <= room) break;
  }
  return smaller;
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(kMaxEditLength);
  setFrame(false);
  setTextMargins(kFrameWidth, kFrameWidth, kFrameWidth, kFrameWidth);
  // textEdited covers every edit of the user's and never a programmatic setText, so the designed
  // texts and the recalculation's writes raise nothing. It comes before the signals of the new
  // text, caret and selection, so current_ still holds the field as it was when it arrives.
  auto follow = [this] { current_ = state(); };
  connect(this, &QLineEdit::textChanged, this, follow);
  connect(this, &QLineEdit::cursorPositionChanged, this, follow);
  connect(this, &QLineEdit::selectionChanged, this, follow);
  connect(this, &QLineEdit::textEdited, this, [this] {
    previous_ = current_;
    canUndo_ = true;
    // The toolkit keeps every edit for its own undo, which would grow without bound over a long
    // session (a long paste typed over stays in it); ours keeps one text. Dropped once the edit
    // has been handled, never from inside it.
    if (!dropPending_) {
      dropPending_ = true;
      QMetaObject::invokeMethod(this, &TEdit::dropHistory, Qt::QueuedConnection);
    }
    userChanged();
  });
}

TEdit::State TEdit::state() const {
  return {text(), cursorPosition(), selectionStart(), static_cast<int>(selectedText().size())};
}

void TEdit::restore(const State& s) {
  if (s.length > 0) {
    const bool caretAtStart = s.caret == s.start;
    setSelection(caretAtStart ? s.start + s.length : s.start, caretAtStart ? -s.length : s.length);
  } else {
    setCursorPosition(s.caret);
  }
}

void TEdit::dropHistory() {
  dropPending_ = false;
  const State kept = state();
  {
    const QSignalBlocker quiet(this);
    QLineEdit::setText(kept.text);  // the toolkit's one way to empty its history
  }
  restore(kept);
}

void TEdit::undoLastChange() {
  if (isReadOnly() || !canUndo_) return;
  const State back = previous_;
  previous_ = current_;
  QLineEdit::setText(back.text);
  restore(back);
  userChanged();
}

bool TEdit::longEdit(const QString& insert) {
  const qsizetype removed = selectedText().size();
  if (isReadOnly() || (removed <= kMaxShortText && insert.size() <= kMaxShortText)) return false;
  const int at = hasSelectedText() ? selectionStart() : cursorPosition();
  previous_ = current_;
  canUndo_ = true;
  // What goes past the field's limit is left out before anything is laid out.
  const QString kept = insert.left(std::max<qsizetype>(0, maxLength() - (text().size() - removed)));
  QLineEdit::setText(QString(text()).replace(at, removed, kept));
  setCursorPosition(at + static_cast<int>(kept.size()));
  userChanged();
  return true;
}

void TEdit::pasteClipboard() {
  if (isReadOnly()) return;
  if (!longEdit(QGuiApplication::clipboard()->text())) QLineEdit::paste();
}

void TEdit::cutSelection() {
  if (isReadOnly()) return;
  if (selectedText().size() <= kMaxShortText) return cut();
  copy();
  longEdit({});
}

void TEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
    undoLastChange();
  } else if (event->matches(QKeySequence::Paste)) {
    pasteClipboard();
  } else if (event->matches(QKeySequence::Cut)) {
    cutSelection();
  } else {
    const QString typed = event->text();
    const bool plain =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
        Qt::NoModifier;
    const bool removes = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    const bool types = plain && !typed.isEmpty() && typed.at(0).isPrint();
    if (!(removes && longEdit({})) && !(types && longEdit(typed))) {
      QLineEdit::keyPressEvent(event);
      return;
    }
  }
  event->accept();
}

void TEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The middle button pastes the selection of the window system, where it has one, at the caret.
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() &&
      clipboard->text(QClipboard::Selection).size() > kMaxShortText && !isReadOnly()) {
    deselect();
    longEdit(clipboard->text(QClipboard::Selection));
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void TEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // The standard menu's Undo and Redo call the toolkit's own undo, which has no history here;
  // they are known by their texts, the menu giving them no other name.
  for (QAction* action : menu->actions()) {
    const QString text = action->text();
    if (text.startsWith(QLineEdit::tr("&Undo")) || text.startsWith(QLineEdit::tr("&Redo"))) {
      action->disconnect(this);
      action->setEnabled(canUndo_ && !isReadOnly());
      connect(action, &QAction::triggered, this, &TEdit::undoLastChange);
    } else if (text.startsWith(QLineEdit::tr("&Paste"))) {
      action->disconnect(this);
      connect(action, &QAction::triggered, this, &TEdit::pasteClipboard);
    } else if (text.startsWith(QLineEdit::tr("Cu&t"))) {
      action->disconnect(this);
      connect(action, &QAction::triggered, this, &TEdit::cutSelection);
    } else if (text.startsWith(QLineEdit::tr("Delete"))) {
      action->disconnect(this);
      connect(action, &QAction::triggered, this, [this] {
        if (!longEdit({})) del();
      });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

QString TEdit::Text() const { return cutToChars(text(), kMaxShortText); }

void TEdit::SetHint(const QString& hint) {
  hint_ = hint;
  setAccessibleDescription(tooltipOfHint(hint));
}

void TEdit::SetText(const QString& text) {
  if (text == this->text()) return;
  setText(text);
  // The toolkit leaves the caret at the end, which scrolls a long text to its end; a value reads
  // from its first digit.
  setCursorPosition(0);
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
  // The focus moved on to another control: the field reads from its first character again, not
  // from wherever the selection or the caret had scrolled it.
  if (!leavesWindow && event->reason() != Qt::PopupFocusReason) setCursorPosition(0);
}

void TEdit::paintShortForm(QPainter& painter) {
  // The text's line as the toolkit lays it out: the contents less the text margins and its own
  // margin, the line centred in the height.
  QStyleOptionFrame panel;
  initStyleOption(&panel);
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                             .marginsRemoved(textMargins());
  const QFontMetrics fm = fontMetrics();
  const QRect line(contents.x() + kLineMargin,
                   contents.y() + (contents.height() - fm.height() + 1) / 2,
                   contents.width() - 2 * kLineMargin, fm.height());
  // The toolkit draws a text from the line's start and cuts it at the contents' edge, its own
  // margin beyond the line: a text whose glyphs end before that edge is on view whole. A pixel is
  // kept for the edge of the last glyph.
  const int room = contents.x() + contents.width() - line.x() - 1;
  const QString full = text();
  const QString shown = shortForm(full, fm, room);
  if (shown == full) return;  // it fits: the toolkit has drawn it whole, from its start
  painter.fillRect(contents, palette().brush(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  // Only a form whose whole part alone is too wide is drawn smaller, on the same baseline.
  painter.setFont(fm.horizontalAdvance(shown) <= room ? font() : fittingFont(font(), shown, room));
  painter.setClipRect(contents);
  painter.drawText(QPoint(line.x(), line.y() + fm.ascent()), shown);
  painter.setClipping(false);
}

void TEdit::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter p(this);
  if (isReadOnly() && !hasFocus()) paintShortForm(p);
  const QRect r = rect();
  const int right = r.right();
  const int bottom = r.bottom();
  p.setPen(clBtnShadow);
  p.drawLine(0, 0, right - 1, 0);
  p.drawLine(0, 0, 0, bottom - 1);
  p.setPen(clBtnHighlight);
  p.drawLine(0, bottom, right, bottom);
  p.drawLine(right, 0, right, bottom);
  p.setPen(clWindowFrame);
  p.drawRect(r.adjusted(1, 1, -2, -2));
}

}  // namespace vcl
