#include "review/ReportTemplate.h"

#include "platform/AtomicFile.h"
#include "review/XlsxWorkbook.h"

#include <QStringList>

namespace reporttemplate {

namespace {

constexpr int kFirstRoiRow = 19;
constexpr int kRoiSlots = 20;

}  // namespace

bool write(const QString& path) {
  XlsxWorkbook book;
  book.makeBlank();
  bool ok = true;
  const auto label = [&](int column, int row, const QString& text) {
    ok = book.setCellText(0, column, row, text) && ok;
  };
  label(1, 1, QStringLiteral("열화상 측정 보고서"));
  label(1, 3, QStringLiteral("이름"));
  label(6, 3, QStringLiteral("날짜"));
  label(1, 6, QStringLiteral("열화상"));
  label(5, 6, QStringLiteral("실화상"));
  const QStringList heads{QStringLiteral("ROI"), QStringLiteral("MAX"),   QStringLiteral("MIN"),
                          QStringLiteral("AVG"), QStringLiteral("LV1"),   QStringLiteral("LV2"),
                          QStringLiteral("DT"),  QStringLiteral("DT_LIM")};
  for (int c = 0; c < heads.size(); ++c) label(c + 1, kFirstRoiRow - 1, heads[c]);
  for (int i = 0; i < kRoiSlots; ++i) ok = book.setCellNumber(0, 1, kFirstRoiRow + i, i + 1) && ok;
  if (!ok) return false;
  const QByteArray bytes = book.toBytes();
  return !bytes.isEmpty() && writeFileAtomically(path, bytes);
}

}  // namespace reporttemplate
