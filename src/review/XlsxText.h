#pragma once

#include <QString>
#include <optional>

// Cell addresses and value texts as the spreadsheet package writes them.
namespace xlsxtext {

// "A" for 1, "XFD" for 16384.
QString columnName(int column);
// "B3" -> {2, 3}; nothing for a malformed reference (absolute "$B$3" is not a
// cell reference in the package).
struct CellRef {
  int column = 0;
  int row = 0;
};
std::optional<CellRef> parseCellRef(const QString& ref);
QString cellRef(int column, int row);

// Characters XML cannot carry, and the carriage return (which XML readers
// fold into a line feed), are written "_xHHHH_", and a literal "_xHHHH_"
// gets its underscore written "_x005F_" so that it reads back as itself.
QString escape(const QString& text);
QString unescape(const QString& text);

// Shortest text that reads back as the same double, C locale.
QString formatNumber(double value);
// A plain decimal number ("36.5", "-2", "1e3"), as typed into a cell; nothing
// for anything else, dates and fractions included.
std::optional<double> parseNumber(const QString& text);

}  // namespace xlsxtext
