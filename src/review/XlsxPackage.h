#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The zip container of a spreadsheet, held whole in memory: part name -> bytes,
// in the order the parts came. Reading is bounded so that a hostile or broken
// file cannot exhaust memory: a file, a part, the parts together and their count
// each have a ceiling, and a part that declares more than its ceiling is refused
// before a byte of it is inflated. The ceilings are far above any report
// template (some tens of kB) and keep what a refused file costs within tens
// of MB. A part name that would leave the package when unpacked ("..", an
// absolute path) makes the file refused too.
class XlsxPackage {
 public:
  static constexpr qint64 kMaxFileBytes = 16LL << 20;
  static constexpr qint64 kMaxPartBytes = 16LL << 20;
  static constexpr qint64 kMaxTotalBytes = 32LL << 20;
  static constexpr int kMaxParts = 4096;

  // False when the file is missing, too large, not a zip, or breaks a bound;
  // the package is then empty.
  bool load(const QString& path);
  bool loadBytes(const QByteArray& zipBytes);
  // The package as zip bytes (deflated parts); empty on failure.
  QByteArray save() const;

  bool contains(const QString& part) const { return find(part) >= 0; }
  QByteArray part(const QString& part) const;
  void setPart(const QString& part, const QByteArray& bytes);
  void removePart(const QString& part);
  QStringList partNames() const;

 private:
  int find(const QString& part) const;

  std::vector<std::pair<QString, QByteArray>> parts_;
};
