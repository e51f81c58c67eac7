// What the layer measures of the machine it runs on: the height of a font's text, by which a form
// scales its layout, and the end of the calling thread's stack, which the stack check keeps clear
// of. The program links the measures as they are (measures.cpp, library factors_measures); the
// test suites link their own, which a test can set, so that no setter ships in the program.
#pragma once

#include <QFont>
#include <cstdint>

namespace vcl {

// The height of a line of text in `font`.
int textHeight(const QFont& font);

// The lowest address that the calling thread's stack may use.
std::uintptr_t stackLimit();

// The thread library's answer to stackLimit(): the lowest address of the calling thread's stack
// above its guard area, 0 when the library cannot tell.
std::uintptr_t threadStackEnd();

}  // namespace vcl
