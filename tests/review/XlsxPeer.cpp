/*
 * Lets tests check workbooks against a second implementation by running Python programs as child
 * processes. Everything for Python goes through run(), which puts the source in a temporary
 * script, waits for the program to exit and parses its standard output, turning failures into
 * gtest failures of the current test. The picture helper needs no Python and draws with Qt alone.
 */
#include "XlsxPeer.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace xlsxpeer {

namespace {

// Debian's own interpreter carries the distribution's openpyxl; a python3
// earlier on PATH may not.
QString python() {
  return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                           : QStringLiteral("python3");
}

}  // namespace

QJsonObject run(const QString& source, const QStringList& arguments) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("peer.py"));
  QFile f(script);
  if (!f.open(QIODevice::WriteOnly)) {
    ADD_FAILURE() << "cannot write the Python script";
    return {};
  }
  f.write(source.toUtf8());
  // The interpreter opens the script by name, so buffered text must be on disk before it starts.
  f.close();
  QProcess p;
  p.start(python(), QStringList{script} + arguments);
  // This is also false when the interpreter could not be started at all, so that case ends here
  // too.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "python did not finish";
    return {};
  }
  const QByteArray out = p.readAllStandardOutput();
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  // Standard output may hold nothing but the object; one extra print in the script makes the parse
  // fail.
  const QJsonDocument doc = QJsonDocument::fromJson(out);
  if (!doc.isObject()) ADD_FAILURE() << "python printed no object: " << out.toStdString();
  return doc.object();
}

void writeTemplate(const QString& path) {
  static const char* source = R"(
import sys, json, io
import openpyxl
from openpyxl.styles import Font
from openpyxl.drawing.image import Image
from PIL import Image as PilImage
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "보고서"
ws["A1"] = "열화상 점검 보고서"
ws["A1"].font = Font(bold=True)
ws["A3"] = "이름"
ws["B3"].font = Font(bold=True)
ws["B5"] = 10
ws["C5"] = "=B5*2"
ws.merge_cells("A40:C40")
logo = io.BytesIO()
PilImage.new("RGB", (40, 20), (0, 128, 255)).save(logo, "PNG")
logo.seek(0)
ws.add_image(Image(logo), "H1")
notes = wb.create_sheet("Notes")
notes["A1"] = " "
wb.save(sys.argv[1])
print(json.dumps({"ok": True}))
)";
  // The result can be dropped because run() has already failed the test on an error.
  run(QString::fromUtf8(source), {path});
}

QByteArray cornerPixelsPng(int widthPx, int heightPx) {
  QImage image(widthPx, heightPx, QImage::Format_RGB888);
  image.fill(QColor(128, 128, 128));
  // In a picture one pixel wide or high, corners coincide and the later call wins.
  image.setPixelColor(0, 0, Qt::red);
  image.setPixelColor(widthPx - 1, 0, Qt::green);
  image.setPixelColor(0, heightPx - 1, Qt::blue);
  image.setPixelColor(widthPx - 1, heightPx - 1, Qt::white);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace xlsxpeer
