#pragma once

#include <QRgb>

// Named colours of the theme beyond AppTheme's tones, the same in both themes.
namespace ThemeColours {

// The empty part of a thin progress bar.
inline constexpr QRgb kProgressTrack = 0xFF1C2E42;

// Pale text for figures on a dark sheet.
inline constexpr QRgb kPaleText = 0xFFF0F4FF;

// The slate of a message bar that is neither good nor bad news.
inline constexpr QRgb kPlainMessage = 0xFF323A46;

// The outline of a picker that has nothing picked yet.
inline constexpr QRgb kNeutralOutline = 0xFF1C2E42;

}  // namespace ThemeColours
