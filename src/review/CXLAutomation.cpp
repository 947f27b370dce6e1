/*
 * Builds the report's workbook in memory and writes it out as one file. application_ gates the
 * making or loading of a workbook, workbook_ owns the package, and worksheet_ picks the sheet that
 * the cell and picture calls hand on to it. Callers count columns, rows and worksheets from 1,
 * while worksheet_ counts from 0. Nothing reaches the disk before SaveWorkbookAs, and a save
 * leaves the workbook open for more edits.
 */
#include "review/CXLAutomation.h"

#include "platform/AtomicFile.h"
#include "review/XlsxText.h"
#include "review/XlsxWorkbook.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cmath>

namespace {

// Cells(row, column) takes its arguments as whole numbers, rounding a fraction.
int cellIndex(double value) {
  // NaN, infinite, negative and huge values become 0, one below the first cell, and 2e9 still fits
  // an int; 2.4 gives 2 and 2.5 gives 3.
  if (!std::isfinite(value) || value < 0 || value > 2e9) return 0;
  return static_cast<int>(std::lround(value));
}

}  // namespace

CXLAutomation::CXLAutomation() {
  // Must come first: CreateBlankWorkbook refuses while application_ is false.
  LaunchExcel();
  CreateBlankWorkbook();
}

CXLAutomation::~CXLAutomation() = default;

bool CXLAutomation::LaunchExcel() {
  // Sets the flag alone; after QuitExcel a workbook still has to be created or opened before cells
  // can be written.
  application_ = true;
  return true;
}

bool CXLAutomation::SetExcelVisible() { return application_; }

bool CXLAutomation::CreateBlankWorkbook() {
  if (!application_) return false;
  auto blank = std::make_unique<XlsxWorkbook>();
  blank->makeBlank();
  workbook_ = std::move(blank);
  worksheet_ = 0;
  return true;
}

bool CXLAutomation::OpenTemplateWorkbook(const QString& path) {
  if (!application_ || path.isEmpty()) return false;
  // Loaded into a separate object and moved in only on success, which is how the current workbook
  // survives a bad file.
  auto opened = std::make_unique<XlsxWorkbook>();
  if (!opened->load(path)) return false;
  workbook_ = std::move(opened);
  worksheet_ = 0;
  return true;
}

bool CXLAutomation::SelectWorksheet(int index) {
  if (!workbook_ || index < 1 || index > workbook_->sheetCount()) return false;
  worksheet_ = index - 1;
  return true;
}

bool CXLAutomation::SetCellText(double column, double row, const QString& text) {
  if (!workbook_ || worksheet_ < 0 || text.isEmpty()) return false;
  if (const auto number = xlsxtext::parseNumber(text))
    return workbook_->setCellNumber(worksheet_, cellIndex(column), cellIndex(row), *number);
  return workbook_->setCellText(worksheet_, cellIndex(column), cellIndex(row), text);
}

bool CXLAutomation::SetCellNumber(double column, double row, double value) {
  if (!workbook_ || worksheet_ < 0) return false;
  return workbook_->setCellNumber(worksheet_, cellIndex(column), cellIndex(row), value);
}

QString CXLAutomation::CellText(double column, double row) const {
  if (!workbook_ || worksheet_ < 0) return QString();
  return workbook_->cellText(worksheet_, cellIndex(column), cellIndex(row));
}

bool CXLAutomation::PasteClipboardPicture(int column, int row) {
  if (column < 1 || row < 1 || !workbook_ || worksheet_ < 0) return false;
  // QGuiApplication::clipboard() needs a GUI application; without one the picture stays null and
  // the call gives false.
  const QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                    ? QGuiApplication::clipboard()
                                    : nullptr;
  const QImage picture = clipboard ? clipboard->image() : QImage();
  if (picture.isNull()) return false;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) return false;
  return PlacePicture(column, row, png, picture.width(), picture.height());
}

bool CXLAutomation::PlacePicture(int column, int row, const QByteArray& encoded, int widthPx,
                                 int heightPx) {
  if (!workbook_ || worksheet_ < 0) return false;
  return workbook_->placePicture(worksheet_, column, row, encoded, widthPx, heightPx);
}

bool CXLAutomation::SaveWorkbookAs(const QString& fileName, const QString& password,
                                   const QString& writeResPassword, bool readOnlyRecommended,
                                   bool createBackup) {
  if (!workbook_ || fileName.isEmpty() || !password.isEmpty() || !writeResPassword.isEmpty())
    return false;
  if (readOnlyRecommended && !workbook_->setReadOnlyRecommended()) return false;
  // The whole package is built before the disk is touched, so a failure here costs neither the old
  // file nor its backup.
  const QByteArray bytes = workbook_->toBytes();
  if (bytes.isEmpty()) return false;
  if (createBackup && QFile::exists(fileName)) {
    const QString backup = fileName + QStringLiteral(".bak");
    // QFile::copy never overwrites, so an older backup has to go first; a failed copy ends the
    // save with the existing file intact.
    QFile::remove(backup);
    if (!QFile::copy(fileName, backup)) return false;
  }
  return writeFileAtomically(fileName, bytes);
}

void CXLAutomation::QuitExcel() {
  workbook_.reset();
  worksheet_ = -1;
  application_ = false;
}
