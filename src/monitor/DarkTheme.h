#pragma once

#include <cstdint>

class QApplication;
class QWidget;

// The look every monitoring window shares: dark grey behind, light grey text,
// for the window itself and each child control that takes its colours from
// the palette. Colours are 0x00BBGGRR values.
namespace darktheme {

inline constexpr std::uint32_t kBackground = 0x404040;
inline constexpr std::uint32_t kText = 0xC8C8C8;

// Gives the window (and, through palette inheritance, its children) the
// background and text colours, and makes it fill its background.
void apply(QWidget& window);

// The same colours for the whole application (Fusion style where present),
// with darker fields and buttons so that edit boxes stay readable.
void applyToApplication(QApplication& app);

}  // namespace darktheme
