// TLabel: the caption painted left-aligned and broken into lines at blanks, and AutoSize.
#include "vcl/label.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace vcl {

TLabel::TLabel(QWidget* parent) : QWidget(parent) {
  // Not transparent: the label paints its background in its colour, so a later label covers an
  // earlier one where they overlap.
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Window);
  setFocusPolicy(Qt::NoFocus);
}

void TLabel::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  adjustBounds();
  update();
}

void TLabel::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  adjustBounds();
  update();
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  adjustBounds();
}

// Fills lines greedily, word by word, within each paragraph. If the width holds seven equal
// characters, "one two three" gives "one two" and "three": the third word no longer fits, so it
// opens a new line.
QStringList TLabel::breakLines(const QString& caption, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString normalised = caption;
  // Done before the split, so that no carriage return is left at the end of a line.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& paragraph : normalised.split(QLatin1Char('\n'))) {
    QString line;
    qsizetype i = 0;
    const qsizetype n = paragraph.size();
    while (i < n) {
      qsizetype wordStart = i;
      while (wordStart < n && paragraph[wordStart] == QLatin1Char(' ')) ++wordStart;
      qsizetype wordEnd = wordStart;
      while (wordEnd < n && paragraph[wordEnd] != QLatin1Char(' ')) ++wordEnd;
      // A blank-only rest (trailing blanks) always fits: blanks at a line's end take no room.
      const QString candidate = line + paragraph.mid(i, wordEnd - i);
      const bool fits =
          metrics.horizontalAdvance(QStringView(candidate).trimmed().toString()) <= width;
      // A line's first word is taken even when it is wider than the label; it is not split.
      if (line.isEmpty() || wordStart == wordEnd || fits) {
        line = candidate;
      } else {
        lines.append(line);
        // The blanks before the word are dropped at the break, while those inside a line are kept.
        line = paragraph.mid(wordStart, wordEnd - wordStart);
      }
      i = wordEnd;
    }
    // An empty paragraph still adds a line, so an empty caption measures one line high.
    lines.append(line);
  }
  return lines;
}

QSize TLabel::sizeHint() const {
  const QFontMetrics fm = fontMetrics();
  // At this width every candidate fits, so only the caption's own line breaks count.
  const QStringList lines = breakLines(caption_, fm, std::numeric_limits<int>::max());
  int w = 0;
  for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
  return {w, static_cast<int>(lines.size()) * fm.height()};
}

// Before the first show this does nothing, so setters called while the form is being made leave
// the designed size alone.
void TLabel::adjustBounds() {
  if (!autoSize_ || !built_) return;
  if (wordWrap_) {
    const QFontMetrics fm = fontMetrics();
    // With wrapping the width is kept and only the height follows the text.
    resize(width(), static_cast<int>(breakLines(caption_, fm, width()).size()) * fm.height());
  } else {
    resize(sizeHint());
  }
}

bool TLabel::event(QEvent* event) {
  if (event->type() == QEvent::Show && !built_) built_ = true;
  return QWidget::event(event);
}

void TLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) adjustBounds();
  QWidget::changeEvent(event);
}

void TLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::WindowText));
  const QFontMetrics fm = fontMetrics();
  int y = 0;
  for (const QString& line : breakLines(caption_, fm, width())) {
    // A line that starts above the bottom edge is still drawn, though it may be cut off.
    if (y >= height()) break;
    p.drawText(QPoint(0, y + fm.ascent()), line);
    y += fm.height();
  }
}

}  // namespace vcl
