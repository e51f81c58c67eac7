// The messages of the window layer's EOutOfResources: what it raises when the toolkit refuses it a
// window or a timer. They belong to the window, not to the calculator core.
#pragma once

#include <string_view>

namespace vcl {

inline constexpr std::string_view kErrorCreatingWindow = "Error creating window";
inline constexpr std::string_view kErrorCreatingWindowClass = "Error creating window class";
inline constexpr std::string_view kErrorCreatingDC = "Error creating window device context";
inline constexpr std::string_view kOutOfSystemResources = "Out of system resources";
inline constexpr std::string_view kNotEnoughTimers = "Not enough timers available";

}  // namespace vcl
