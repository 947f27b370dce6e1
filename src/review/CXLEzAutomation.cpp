/*
 * Forwards the report's save and picture paste to a CXLAutomation created with this object, so a
 * blank workbook is ready from the start.
 */
#include "review/CXLEzAutomation.h"

CXLEzAutomation::CXLEzAutomation() : automation_(std::make_unique<CXLAutomation>()) {}

CXLEzAutomation::~CXLEzAutomation() = default;

bool CXLEzAutomation::SaveWorkbook(const QString& path) {
  return automation_->SaveWorkbookAs(path, QString(), QString(), false, false);
}

bool CXLEzAutomation::PastePictureAt(int column, int row) {
  return automation_->PasteClipboardPicture(column, row);
}
