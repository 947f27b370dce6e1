#pragma once

#include <QColor>
#include <cstdint>

// Colours of panels and drawing calls are kept as 0x00BBGGRR values (red in the
// lowest byte), the form the settings, the grids and the stored panel colours use.
namespace colorref {

// The top byte carries no colour and is ignored.
QColor toQColor(std::uint32_t bgr);

// Alpha is dropped; the top byte is 0.
std::uint32_t fromQColor(const QColor& color);

}  // namespace colorref
