/*
 * Fills a report template through CXLEzAutomation and CXLAutomation, saves it under a new name and
 * has openpyxl read the result, so the writer is judged by an independent reader. The fixture
 * writes a fresh template into a temporary folder. The test sets cells and places pictures, one of
 * them by way of the clipboard, then saves and quits. A Python script reduces the saved workbook
 * to one JSON object, and the checks run on that object.
 */
#include "review/CXLAutomation.h"
#include "review/CXLEzAutomation.h"
#include "review/PutDibOnClipboard.h"
#include "review/XlsxPackage.h"

#include "XlsxPeer.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// Everything openpyxl sees of a saved workbook: every cell of the first sheet
// with its value and Python type, the pictures of that sheet with their anchor
// cell (0-based), size and corner pixels, and a few raw facts of the package.
const char* kInspect = R"(
import sys, json, io, zipfile
import xml.etree.ElementTree as ET
import openpyxl
from PIL import Image as PilImage
path = sys.argv[1]
wb = openpyxl.load_workbook(path)
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            cells[c.coordinate] = [c.value, type(c.value).__name__]
images = []
for img in ws._images:
    a = img.anchor
    pic = PilImage.open(io.BytesIO(img._data())).convert("RGB")
    w, h = pic.size
    ext = getattr(a, "ext", None)
    images.append({"col": a._from.col, "row": a._from.row,
                   "cx": ext.width if ext is not None else -1,
                   "cy": ext.height if ext is not None else -1,
                   "w": w, "h": h,
                   "corners": [list(pic.getpixel(p)) for p in [(0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1)]]})
z = zipfile.ZipFile(path)
book = z.read("xl/workbook.xml").decode("utf-8")
ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
ordered = True
sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
last_row = 0
for r in sheet.find("m:sheetData", ns).findall("m:row", ns):
    n = int(r.get("r"))
    ordered = ordered and n > last_row
    last_row = n
    last_col = 0
    for c in r.findall("m:c", ns):
        ref = c.get("r")
        col = openpyxl.utils.cell.column_index_from_string(ref.rstrip("0123456789"))
        ordered = ordered and col > last_col
        last_col = col
print(json.dumps({
    "sheets": wb.sheetnames,
    "cells": cells,
    "bold": {k: bool(ws[k].font.b) for k in ["A1", "B3"]},
    "merged": sorted(str(r) for r in ws.merged_cells.ranges),
    "images": images,
    "notesA1": wb["Notes"]["A1"].value if "Notes" in wb.sheetnames else None,
    "fullCalcOnLoad": 'fullCalcOnLoad="1"' in book,
    "readOnlyRecommended": 'readOnlyRecommended="1"' in book,
    "ordered": ordered,
}, ensure_ascii=False))
)";

// The script gets the path as sys.argv[1] and prints a single JSON object, which comes back
// parsed.
QJsonObject inspect(const QString& path) {
  return xlsxpeer::run(QString::fromUtf8(kInspect), {path});
}

// Each entry under "cells" is a pair of value and Python type name. The script leaves out empty
// cells, so looking one up gives an undefined value that reads as "" or 0 rather than failing
// here.
QJsonValue cellValue(const QJsonObject& report, const QString& ref) {
  return report[QStringLiteral("cells")].toObject()[ref].toArray().at(0);
}
QString cellType(const QJsonObject& report, const QString& ref) {
  return report[QStringLiteral("cells")].toObject()[ref].toArray().at(1).toString();
}

// A camera picture of the report's size: top-left red, bottom-right white,
// dark grey elsewhere.
QImage cameraPicture() {
  // A row of 318 RGB pixels is 954 bytes, not a multiple of four, so the 24-bit DIB made from it
  // needs rows padded to 956. The two coloured corners differ, so a flipped picture can be told
  // from an upright one.
  QImage image(318, 238, QImage::Format_RGB888);
  image.fill(QColor(40, 40, 40));
  image.setPixelColor(0, 0, QColor(255, 40, 40));
  image.setPixelColor(317, 237, Qt::white);
  return image;
}

// One flat colour is enough: JPEG is lossy, and the test checks this picture's place and size, not
// its pixels.
QByteArray jpeg(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(200, 30, 30));
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return out;
}

// Drawing sizes are stored in EMU, 914400 to the inch; at 96 pixels per inch that is 9525 per
// pixel, so 318 pixels become 3028950.
constexpr int kEmuPerPixel = 9525;

class CXLAutomationTest : public ::testing::Test {
 protected:
  // The checks sit in SetUp rather than a constructor because a fatal failure here keeps the test
  // body from running without a template.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    templatePath_ = dir_.filePath(QStringLiteral("Report.xlsx"));
    xlsxpeer::writeTemplate(templatePath_);
    ASSERT_TRUE(QFile::exists(templatePath_));
  }
  QString file(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  QString templatePath_;
};

TEST_F(CXLAutomationTest, ReportFilledIntoTheTemplateReadsBackInOpenpyxl) {
  const QString reportPath = file(QStringLiteral("Report_20261217_043600.xlsx"));
  {
    // The inner block destroys the automation object before the saved file is inspected.
    CXLEzAutomation ez;
    CXLAutomation* xl = ez.automation();
    ASSERT_TRUE(xl->OpenTemplateWorkbook(templatePath_));
    // Written out of order on purpose: rows and cells must still come out sorted.
    EXPECT_TRUE(xl->SetCellText(2, 19, QStringLiteral("36.5")));
    // Column comes first, then row, both counted from 1: (8, 19) is read back below as H19.
    EXPECT_TRUE(xl->SetCellText(8, 19, QStringLiteral("200.0")));
    EXPECT_TRUE(xl->SetCellText(2, 3, QStringLiteral("1호기 <A&B> \"열\"")));
    EXPECT_TRUE(xl->SetCellText(7, 3, QStringLiteral("2026년12월17일")));
    EXPECT_TRUE(xl->SetCellText(2, 5, QStringLiteral("12")));
    EXPECT_TRUE(xl->SetCellText(1, 2, QStringLiteral("=HYPERLINK(\"x\")")));
    // Reads a cell back before saving, with markup characters and quotes still unescaped.
    EXPECT_EQ(xl->CellText(2, 3), QStringLiteral("1호기 <A&B> \"열\""));
    EXPECT_EQ(xl->CellText(1, 1), QStringLiteral("열화상 점검 보고서"));  // shared string

    const QByteArray dib = packDib24(cameraPicture());
    ASSERT_TRUE(
        PutDibOnClipboard(reinterpret_cast<const unsigned char*>(dib.constData()), dib.size()));
    // Takes its picture from the clipboard, so the DIB must have been put there first.
    EXPECT_TRUE(ez.PastePictureAt(1, 7));
    EXPECT_TRUE(xl->PlacePicture(5, 7, jpeg(318, 238)));
    // The last two arguments set the shown size, so a 64 x 20 image covers 638 x 200 pixels. The
    // call above gives none and gets the JPEG's own 318 x 238.
    EXPECT_TRUE(xl->PlacePicture(1, 30, xlsxpeer::cornerPixelsPng(64, 20), 638, 200));
    EXPECT_TRUE(ez.SaveWorkbook(reportPath));
    xl->QuitExcel();
  }

  const QJsonObject r = inspect(reportPath);
  EXPECT_EQ(r[QStringLiteral("sheets")].toArray(),
            QJsonArray({QStringLiteral("보고서"), QStringLiteral("Notes")}));
  EXPECT_EQ(cellValue(r, QStringLiteral("B3")).toString(), QStringLiteral("1호기 <A&B> \"열\""));
  EXPECT_EQ(cellValue(r, QStringLiteral("G3")).toString(), QStringLiteral("2026년12월17일"));
  EXPECT_EQ(cellValue(r, QStringLiteral("A1")).toString(), QStringLiteral("열화상 점검 보고서"));
  EXPECT_EQ(cellValue(r, QStringLiteral("A3")).toString(), QStringLiteral("이름"));
  EXPECT_DOUBLE_EQ(cellValue(r, QStringLiteral("B19")).toDouble(), 36.5);
  EXPECT_EQ(cellType(r, QStringLiteral("B19")), QStringLiteral("float"));
  EXPECT_DOUBLE_EQ(cellValue(r, QStringLiteral("H19")).toDouble(), 200.0);
  EXPECT_EQ(cellType(r, QStringLiteral("B5")), QStringLiteral("int"));
  EXPECT_EQ(cellValue(r, QStringLiteral("B5")).toInt(), 12);
  // The template's formula stays, and is computed afresh on opening.
  EXPECT_EQ(cellValue(r, QStringLiteral("C5")).toString(), QStringLiteral("=B5*2"));
  // C5 depends on B5, which was just set to 12, so a result kept from the template could no longer
  // be relied on.
  EXPECT_TRUE(r[QStringLiteral("fullCalcOnLoad")].toBool());
  // Text that looks like a formula stays text.
  EXPECT_EQ(cellValue(r, QStringLiteral("A2")).toString(), QStringLiteral("=HYPERLINK(\"x\")"));
  // The script demands strictly rising row numbers, and strictly rising columns within each row,
  // so a duplicate fails as well.
  EXPECT_TRUE(r[QStringLiteral("ordered")].toBool());
  // Formatting, merges and the other sheet come through.
  EXPECT_TRUE(r[QStringLiteral("bold")].toObject()[QStringLiteral("A1")].toBool());
  EXPECT_TRUE(r[QStringLiteral("bold")].toObject()[QStringLiteral("B3")].toBool());
  EXPECT_EQ(r[QStringLiteral("merged")].toArray(), QJsonArray({QStringLiteral("A40:C40")}));
  // The cell holds a single space, which is lost if whitespace is trimmed on the way through.
  EXPECT_EQ(r[QStringLiteral("notesA1")].toString(), QStringLiteral(" "));

  const QJsonArray images = r[QStringLiteral("images")].toArray();
  // Fatal, because the loop below indexes four entries. The logo comes first, then the pictures in
  // the order they were placed.
  ASSERT_EQ(images.size(), 4);  // the template's logo and the three pictures
  struct Expected {
    int col, row, widthPx, heightPx;
  };
  // Anchors count from 0 here but from 1 in the calls: PlacePicture(5, 7) appears as column 4, row
  // 6.
  const Expected expected[] = {
      {7, 0, 40, 20}, {0, 6, 318, 238}, {4, 6, 318, 238}, {0, 29, 638, 200}};
  for (int i = 0; i < 4; ++i) {
    const QJsonObject img = images[i].toObject();
    SCOPED_TRACE(i);
    EXPECT_EQ(img[QStringLiteral("col")].toInt(), expected[i].col);
    EXPECT_EQ(img[QStringLiteral("row")].toInt(), expected[i].row);
    // For the template's logo only the anchor is compared; its size in EMU is left unchecked.
    if (i > 0) {
      EXPECT_EQ(img[QStringLiteral("cx")].toInteger(), qint64(expected[i].widthPx) * kEmuPerPixel);
      EXPECT_EQ(img[QStringLiteral("cy")].toInteger(), qint64(expected[i].heightPx) * kEmuPerPixel);
    }
  }
  // The pasted picture stands the right way up.
  const QJsonObject pasted = images[1].toObject();
  EXPECT_EQ(pasted[QStringLiteral("w")].toInt(), 318);
  EXPECT_EQ(pasted[QStringLiteral("h")].toInt(), 238);
  const QJsonArray corners = pasted[QStringLiteral("corners")].toArray();
  // Corners run top-left, top-right, bottom-left, bottom-right. DIB rows are usually stored
  // bottom-up, and an upside-down picture would put the white pixel at index 1, where dark grey is
  // expected. The exact colours also need a lossless path from clipboard to file.
  EXPECT_EQ(corners[0].toArray(), QJsonArray({255, 40, 40}));
  EXPECT_EQ(corners[3].toArray(), QJsonArray({255, 255, 255}));
  EXPECT_EQ(corners[1].toArray(), QJsonArray({40, 40, 40}));
}

}  // namespace
