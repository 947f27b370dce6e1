#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Number conversions for settings texts, the way the settings files have always
// been read: a leading number with an optional sign counts, anything after it is
// ignored, and no digits give 0. Never depends on the process locale.
namespace textnum {

// Leading integer like _wtoi: blanks skipped, optional sign, digits; clamped to int.
int toInt(QStringView text);

// Leading decimal like _wtof: blanks, sign, digits, optional fraction and exponent.
double toDouble(QStringView text);

// The same leading decimal, or none when the text holds no digit where it
// should start (where toDouble gives 0): for fields that must hold a number.
std::optional<double> leadingDouble(QStringView text);

// Fixed-point text with a full stop as decimal separator, whatever the locale.
QString fixed(double value, int decimals);

}  // namespace textnum
