// The measures as the program takes them: the font's own metrics and the thread's own stack.
#include "vcl/measures.h"

#include <QFontMetrics>

namespace vcl {

int textHeight(const QFont& font) { return QFontMetrics(font).height(); }

std::uintptr_t stackLimit() { return threadStackEnd(); }

}  // namespace vcl
