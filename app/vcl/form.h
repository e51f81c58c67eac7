// The top-level window base of the program's forms.
//
// A form's description (a Designer file) creates the controls as children of the form and sets
// the form's own design values through the properties below; Loaded() then makes the window what
// the description says:
//
//   ui.setupUi(this);  // the controls, Caption, Left = 332, Top = 138, Width = 606, Height = 534
//   Loaded();          // FontName = "System", FontHeight = -13, PixelsPerInch = 96, TextHeight = 16
//
// Left, Top, Width and Height are the outer frame, title bar included. The controls scroll
// together inside the client area when it is smaller than the area they cover (AutoScroll), and
// the layout is scaled by measured/TextHeight when the font's height on this display is not the
// designed one (Scaled).
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "vcl/colors.h"

class QScrollArea;

namespace vcl {

class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Left MEMBER left_)
  Q_PROPERTY(int Top MEMBER top_)
  Q_PROPERTY(int Width MEMBER width_)
  Q_PROPERTY(int Height MEMBER height_)
  Q_PROPERTY(QString FontName MEMBER fontName_)
  Q_PROPERTY(int FontHeight MEMBER fontHeight_)
  Q_PROPERTY(int PixelsPerInch MEMBER pixelsPerInch_)
  Q_PROPERTY(int TextHeight MEMBER textHeight_)

 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The widget that holds the controls, at their designed places when nothing is scrolled.
  QWidget* client() const { return client_; }
  QScrollArea* scrollArea() const { return scrollArea_; }

  // The height of "0" in the window's font as it was measured when the window was made, and the
  // proportion measured : designed by which the layout was scaled (1:1 when nothing was).
  int measuredTextHeight() const { return measuredTextHeight_; }
  int scaleNumerator() const { return scaleM_; }
  int scaleDenominator() const { return scaleD_; }

  // The far edges of the controls as made (the area that the scroll bars keep reachable).
  QSize controlsExtent() const { return extent_; }

  // Set by the application when it adopts the form as its main window: closing that window ends
  // the program, whatever other windows are open.
  void setMainForm(bool isMain) { isMainForm_ = isMain; }
  bool isMainForm() const { return isMainForm_; }

 protected:
  // Applies the description: the font and its scaling, the colours, the scrolling client area,
  // the designed place and outer size.
  void Loaded();

  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyOuterSize();

  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  QString fontName_ = QStringLiteral("System");
  int fontHeight_ = -13;
  int pixelsPerInch_ = 96;
  int textHeight_ = 16;

  int measuredTextHeight_ = 0;
  int scaleM_ = 1;
  int scaleD_ = 1;
  QSize extent_;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* client_ = nullptr;
  QMargins appliedFrame_;
  bool outerSizePending_ = true;
  bool isMainForm_ = false;
};

}  // namespace vcl
