#pragma once

#include <QString>

// Text of an OLE date by a plot label format such as "hh:nn:ss". Letters are
// case-blind: yyyy/yy year, mm/m month (minutes right after an hour), dd/d day,
// hh/h hour, nn/n minute, ss/s second, zzz/z milliseconds; text in quotes and
// every other character stand as written. Empty for a value that is no date.
QString formatPlotTime(double days, const QString& format);
