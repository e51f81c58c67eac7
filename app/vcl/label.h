// TLabel: a static text painted by the window.
//
// The caption is painted left-aligned from the top-left corner on the label's background colour
// (the palette's Window role) and broken into lines at blanks wherever it is wider than the
// label, whether WordWrap is set or not: WordWrap only governs how AutoSize sizes the label.
//
//   label->SetCaption("(F/A,I,N) = 1/(F/A,I,N) ");   // repaints; with AutoSize also resizes
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace vcl {

class TLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);

  // Sizes the label to its caption on every change of caption, font or WordWrap once the label
  // has been built: to the one-line caption without WordWrap, to the broken lines' height with
  // it. The place and size that the form description gives stand until then.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);

  // The caption broken into the lines that a label `width` pixels wide paints: at blanks, a word
  // wider than the label standing alone on its line, blanks at a break dropped; a line feed
  // always breaks.
  static QStringList breakLines(const QString& caption, const QFontMetrics& metrics, int width);

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void adjustBounds();

  QString caption_;
  bool wordWrap_ = false;
  bool autoSize_ = true;
  bool built_ = false;
};

}  // namespace vcl
