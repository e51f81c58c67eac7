// The error boxes and their texts, and the halt: the error box of an error that escaped an event
// handler (the program goes on), the fatal error box of one that escaped every guard, and the
// run-time error box of a halt. Here are defined showException and fatalException, which guard.h
// declares.
//
//   fatalErrorText("EOverflow", "factors", "0001:0A3C", "Floating point overflow")
//       -> "Exception EOverflow in\nmodule factors at 0001:0A3C.\nFloating point overflow.\n"
//   runtimeErrorText(202, "0001:0A3C")         -> "Runtime error 202 at 0001:0A3C."
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace vcl {

inline constexpr qsizetype kMaxCaption = 63;      // characters of a box caption
inline constexpr std::size_t kMaxClassName = 31;  // characters of a kind's name in the fatal box
inline constexpr int kExitFatal = 1;

// The fatal error box's caption.
inline constexpr std::string_view kApplicationErrorCaption = "Application Error";

// The caption of the error box (cut to kMaxCaption characters when shown): the application's
// title, which the application object hands down while it exists; empty before.
void setErrorBoxCaption(const QString& caption);

// The path of the running executable, links resolved.
QString executablePath();

// The code address of the boxes, "SSSS:OOOO" in upper-case hexadecimal. There are no segments
// here: the module that holds the address is counted in pieces of 64 KiB from 1, so the segment
// is 1 + offset / 0x10000 and the offset the rest, with the offset measured from the module's
// load address. An unknown address (nullptr) is "FFFF:FFFF".
std::string codeAddressText(const void* address);

// The file name without its path of the module (executable or shared library) that holds the
// code at `address`; the executable's name when no module holds it.
std::string moduleName(const void* address);

// The fatal error box's text. Built by concatenation: none of the parts is read as a format.
std::string fatalErrorText(std::string_view className, std::string_view module,
                           std::string_view address, std::string_view message);

// The run-time error box's text for exit code `code` (its low 8 bits) at `address`.
std::string runtimeErrorText(int code, std::string_view address);

// Ends the program at once with run-time error `code` raised at `address`: the windows go, the
// run-time error box is shown without a caption of its own, and the exit code is `code`.
[[noreturn]] void runtimeErrorHalt(int code, const void* address);

// Ends the program with `code` without running the destructors of static objects, which must not
// run while the display connection still exists.
[[noreturn]] void halt(int code);

}  // namespace vcl
