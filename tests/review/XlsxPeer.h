#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// openpyxl, run as a separate Python program, as an independent reader and
// writer of the workbooks.
namespace xlsxpeer {

// Runs the Python source with the arguments; the program's output parsed as a
// JSON object. Fails the current test (and returns an empty object) when
// Python exits with an error or prints no object.
QJsonObject run(const QString& source, const QStringList& arguments);

// Writes a report template with openpyxl: a first sheet "보고서" with shared
// strings, a bold B3, the number 10 in B5 and the formula "=B5*2" in C5, a
// merged range and a logo picture at H1; a second sheet "Notes" whose A1 is
// one space.
void writeTemplate(const QString& path);

// The pixels of a small picture: top-left red, top-right green, bottom-left
// blue, bottom-right white, grey elsewhere.
QByteArray cornerPixelsPng(int widthPx, int heightPx);

}  // namespace xlsxpeer
