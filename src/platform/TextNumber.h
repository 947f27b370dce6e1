#pragma once

#include <QString>
#include <QStringView>

// Number conversions for settings texts, the way the settings files have always
// been read: a leading number with an optional sign counts, anything after it is
// ignored, and no digits give 0. Never depends on the process locale.
namespace textnum {

// Leading integer like _wtoi: blanks skipped, optional sign, digits; clamped to int.
int toInt(QStringView text);

// Leading decimal like _wtof: blanks, sign, digits, optional fraction and exponent.
double toDouble(QStringView text);

// Fixed-point text with a full stop as decimal separator, whatever the locale.
QString fixed(double value, int decimals);

}  // namespace textnum
