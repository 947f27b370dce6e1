#pragma once

#include "review/XlsxPackage.h"
#include "review/XmlTree.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <vector>

// A workbook edited in its package: cells of the worksheets and pictures on
// them. Everything the template holds and no edit touches (styles, merged
// cells, formulas, other sheets, printing set-up) is written back unchanged.
// Columns and rows count from 1; worksheets from 0 in workbook order (chart
// sheets are not worksheets). Operations return false for an address outside
// the sheet's grid or a part they cannot make sense of, and change nothing then.
class XlsxWorkbook {
 public:
  static constexpr int kMaxColumn = 16384;
  static constexpr int kMaxRow = 1048576;
  static constexpr qint64 kMaxPictureBytes = 32LL << 20;
  static constexpr int kMaxPicturePx = 20000;
  static constexpr double kMaxColumnWidth = 255;
  static constexpr double kMaxRowHeightPt = 409;

  // Reads a package; false (and an empty workbook) when it is not a workbook
  // with at least one worksheet.
  bool load(const QString& path);
  bool loadBytes(const QByteArray& zipBytes);
  // One empty worksheet "Sheet1".
  void makeBlank();
  // The package with every edit; empty on failure.
  QByteArray toBytes();

  int sheetCount() const { return static_cast<int>(sheets_.size()); }
  QString sheetName(int sheet) const;

  bool setCellNumber(int sheet, int column, int row, double value);
  // Stored as an inline string.
  bool setCellText(int sheet, int column, int row, const QString& text);
  // The cell's value as text (a number as written in the file, a formula's
  // cached result); a null string for an empty or missing cell.
  QString cellText(int sheet, int column, int row);

  // Places a PNG or JPEG picture with its top-left corner at the cell, at the
  // given size in pixels (96 per inch); a size of 0 takes the picture's own.
  bool placePicture(int sheet, int column, int row, const QByteArray& encoded, int widthPx = 0,
                    int heightPx = 0);
  bool setReadOnlyRecommended();

  // Sheet layout. A column width counts characters of the default font's
  // digits, as spreadsheet programs do (about 7 pixels each at the usual font);
  // a column that shares its entry with others is refused. A row height is in
  // points.
  bool setColumnWidth(int sheet, int column, double widthChars);
  bool setRowHeight(int sheet, int row, double heightPt);
  // Printed across, scaled to one page wide and as many pages down as needed.
  bool printLandscapeOnePageWide(int sheet);

 private:
  struct Sheet {
    QString name;
    QString part;
  };
  struct Relationship {
    QString id;
    QString type;
    QString target;  // resolved part name, empty for external targets
  };

  void clear();
  bool adopt(XlsxPackage package);
  XmlDocument* document(const QString& part);
  void markEdited(const QString& part) { edited_.insert(part); }
  std::vector<Relationship> relationships(const QString& sourcePart);
  QString addRelationship(const QString& sourcePart, const QString& type, const QString& target);
  void removeRelationshipsOfType(const QString& sourcePart, const QString& type);
  bool ensureContentDefault(const QString& extension, const QString& contentType);
  bool ensureOverride(const QString& part, const QString& contentType);
  void removeOverride(const QString& part);
  QString freePartName(const QString& stem, const QString& extension) const;

  XmlNode* rowElement(int sheet, int row, bool create);
  XmlNode* cell(int sheet, int column, int row, bool create);
  XmlNode* beginCellValue(int sheet, int column, int row);
  void recalculateOnLoad();
  void dropCalculationChain();
  QString sharedString(int index);
  XmlNode* drawingFor(int sheet, QString* drawingPart);

  XlsxPackage package_;
  QString workbookPart_;
  std::vector<Sheet> sheets_;
  std::map<QString, std::unique_ptr<XmlDocument>> documents_;
  QSet<QString> edited_;
  std::vector<QString> sharedStrings_;
  bool sharedStringsRead_ = false;
};
