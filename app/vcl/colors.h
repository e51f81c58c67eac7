// The system colours of the window layer, one name each: the forms' palette and the edit
// controls' sunken frame are drawn from them.
#pragma once

#include <QColor>

namespace vcl {

inline const QColor clBtnFace{192, 192, 192};
inline const QColor clBtnShadow{128, 128, 128};
inline const QColor clBtnHighlight{255, 255, 255};
inline const QColor clWindow{255, 255, 255};
inline const QColor clWindowFrame{0, 0, 0};
inline const QColor clWindowText{0, 0, 0};
inline const QColor clHighlight{0, 0, 128};
inline const QColor clHighlightText{255, 255, 255};

}  // namespace vcl
