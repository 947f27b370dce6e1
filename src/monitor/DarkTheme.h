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
// Text of a control that is disabled: dimmer than kText, so that a control
// the access level holds back does not look as if it would act.
inline constexpr std::uint32_t kDisabledText = 0x808080;

// Gives the window (and, through palette inheritance, its children) the
// background and text colours, the dimmer text for disabled controls, and
// makes it fill its background.
void apply(QWidget& window);

// The same colours for the whole application (Fusion style where present),
// with darker fields and buttons so that edit boxes stay readable.
void applyToApplication(QApplication& app);

}  // namespace darktheme
