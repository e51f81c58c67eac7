// TEdit: the single-line edit control of the window, on QLineEdit.
//
// It adds what the window relies on beyond a plain line edit: one change event per edit that the
// user makes, reads cut to a short string, writes that leave an unchanged text (and its selection)
// alone, the select-all on keyboard focus, a selection that is not drawn without focus, the
// sunken look, and one level of undo: undo gives back the text before the last change, and a
// second undo (or redo) the change again, so that a long session keeps no history.
//
//   edit->SetText("2.59374");      // no OnChange; a second call with the same text does nothing
//   edit->Text();                  // at most the first 255 characters of what is in the field
//
// A read-only field without the focus shows a text too wide for it in a short form that cannot be
// read as another number (shortForm below); its text, what Ctrl+C copies and a screen reader
// reads, stays whole, and with the focus it scrolls as any field does.
#pragma once

#include <QLineEdit>
#include <QPainter>
#include <QString>
#include <functional>

#include "vcl/short_text.h"

class QFontMetrics;

namespace vcl {

// The most characters a field holds: far beyond any real entry (the calculator reads the first
// 255), and short enough that the toolkit, which lays out the whole text on every key and every
// paint, answers every key at once. A longer paste is cut here.
inline constexpr int kMaxEditLength = 4096;

// `text` as it fits into `room` pixels of `metrics`: the whole text when it fits, otherwise its
// leading characters with an ellipsis where characters are left out, a scientific text always
// with its exponent. The kept part never ends in a separator and never cuts the whole part
// before it; when even that form is too wide it is still the answer, to be drawn smaller
// (fittingFont). In 13-pixel DejaVu Sans Condensed and 50 pixels of room:
//   shortForm("2.59374", fm, 50)        -> "2.59374"
//   shortForm("1.65424E36", fm, 50)     -> "1…E36"
//   shortForm("27939.80000", fm, 50)    -> "27939…"
//   shortForm("-123457.00000", fm, 50)  -> "-123457…" (wider than 50: drawn smaller)
QString shortForm(const QString& text, const QFontMetrics& metrics, int room);

// `font` at the largest pixel size, down to 8, at which `text` fits into `room` pixels (at 8 when
// it fits at none).
QFont fittingFont(const QFont& font, const QString& text, int room);

class TEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)

 public:
  explicit TEdit(QWidget* parent = nullptr);

  // The field's text, cut after its 255th character.
  QString Text() const;
  // Replaces the text only when it differs, so an unchanged field keeps its selection and caret;
  // a new text is shown from its first character, the caret before it and nothing selected.
  // Never raises OnChange.
  void SetText(const QString& text);

  QString Hint() const { return hint_; }
  // Also the field's accessible description, so that a screen reader announces the value with
  // what the tooltip says of it.
  void SetHint(const QString& hint);

  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show) { showHint_ = show; }

  // Raised once after every change the user makes to the text (typing, deleting, cut, paste,
  // undo, redo), with the new text in place; run through the error guard.
  std::function<void(QObject* sender)> OnChange;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void userChanged();
  // Paints the short form over the toolkit's text when a read-only field without the focus
  // cannot show its whole text.
  void paintShortForm(QPainter& painter);
  // Undo and redo alike: puts back the text before the last change, as a change of the user's.
  void undoLastChange();
  // Drops the toolkit's own undo history, keeping the caret and the selection.
  void dropHistory();
  // An edit that puts in or takes out more than a short text is done here and not by the
  // toolkit, which would first note every character of it for its own undo and keep the room
  // for the rest of the session. True when the edit was long and is done.
  bool longEdit(const QString& insert);
  void pasteClipboard();
  void cutSelection();

  // A text with its caret and selection, as undo puts it back.
  struct State {
    QString text;
    int caret = 0;
    int start = -1;  // no selection
    int length = 0;
  };
  State state() const;
  void restore(const State& s);

  State current_;   // the field as it is, followed through every change
  State previous_;  // the field before the last change of the user's
  bool canUndo_ = false;
  bool dropPending_ = false;

  QString hint_;
  bool showHint_ = false;
  bool hadFocus_ = false;
  // The selection kept while the window is inactive: it is taken off the field so that it is not
  // drawn, and put back when the window is active again.
  int keptStart_ = -1;
  int keptLength_ = 0;
  bool keptCaretAtStart_ = false;
};

}  // namespace vcl
