#pragma once

#include <QRgb>

// Named colours of the theme beyond AppTheme's tones, the same in both themes.
namespace ThemeColours {

// The empty part of a thin progress bar.
inline constexpr QRgb kProgressTrack = 0xFF1C2E42;

}  // namespace ThemeColours
