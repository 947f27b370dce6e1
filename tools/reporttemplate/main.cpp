// Writes the plain report template shipped as resources/Report.xlsx.
#include "review/ReportTemplate.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  // The program name counts as args[0], so exactly one output path gives a size of 2.
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: yralumet-report-template <output.xlsx>\n");
    return 2;
  }
  // A failed write exits with 1, which callers can tell from the 2 for wrong usage.
  if (!reporttemplate::write(args[1])) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(args[1]));
    return 1;
  }
  return 0;
}
