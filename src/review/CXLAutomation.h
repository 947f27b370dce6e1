#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class XlsxWorkbook;

// The spreadsheet client of the report. Where the Windows program drove Excel,
// each verb here is carried out on the workbook's package itself: the
// "application" is this in-process editor, the current workbook a package held
// in memory, the current worksheet one of its worksheets. Failures return false
// and show no message: the only messages of the Excel client came from starting
// Excel and from calls that cannot fail on a package.
//
// User-interface thread: the pictures come through the clipboard. Nothing here
// waits on another process; a report takes some milliseconds.
class CXLAutomation {
 public:
  // Starts the editor with a blank workbook of one worksheet.
  CXLAutomation();
  virtual ~CXLAutomation();
  CXLAutomation(const CXLAutomation&) = delete;
  CXLAutomation& operator=(const CXLAutomation&) = delete;

  // Makes the application again after QuitExcel; true when it is there.
  bool LaunchExcel();
  // There is no window to hide: true while the application is there.
  bool SetExcelVisible();
  bool CreateBlankWorkbook();
  // The template's first worksheet becomes current. A file that is missing or
  // is no workbook gives false and leaves the current workbook as it was.
  bool OpenTemplateWorkbook(const QString& path);
  // Makes a worksheet (1-based, in workbook order) current.
  bool SelectWorksheet(int index);

  // Column and row count from 1 and are rounded as Excel rounds its Cells
  // arguments. Text that is a plain decimal number is stored as that number, as
  // Excel stores typed text; anything else, text beginning with "=" included,
  // is stored as text, never as a formula. An empty text gives false and
  // changes nothing.
  bool SetCellText(double column, double row, const QString& text);
  bool SetCellNumber(double column, double row, double value);
  // The cell's value as text; a null string for an empty cell or no worksheet.
  QString CellText(double column, double row) const;

  // Places the clipboard's picture with its top-left corner at the cell,
  // at its own size. False without a picture on the clipboard.
  bool PasteClipboardPicture(int column, int row);
  // Places a PNG or JPEG picture at the cell at the given size in pixels (its
  // own size for 0).
  bool PlacePicture(int column, int row, const QByteArray& encoded, int widthPx = 0,
                    int heightPx = 0);

  // Writes the workbook as an .xlsx file, replacing the file whole (a crash
  // leaves the old file or the new one, never half of one). A password cannot
  // be applied by this editor, so a call that asks for one saves nothing and
  // gives false rather than write the workbook unprotected. createBackup keeps
  // the file replaced as "<name>.bak".
  bool SaveWorkbookAs(const QString& fileName, const QString& password = QString(),
                      const QString& writeResPassword = QString(), bool readOnlyRecommended = false,
                      bool createBackup = false);
  // Drops the workbook and the application; later operations give false until
  // LaunchExcel.
  void QuitExcel();

 private:
  std::unique_ptr<XlsxWorkbook> workbook_;
  bool application_ = false;
  int worksheet_ = -1;  // 0-based, -1 for none
};
