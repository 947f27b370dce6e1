/*
 * Builds recording fixtures as raw bytes and settings text, so that a test chooses their contents
 * freely. binBytes puts a three-word header before the values through putWord, and writeFile
 * stores the result; stored gives a signed temperature the form those words carry. writeIni writes
 * the companion settings from a list of Roi entries.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/IniFile.h"
#include "platform/TextNumber.h"

// Recording files written byte by byte in their stored format, for the cases
// the recorders never write (cut files, odd headers, chosen ROIs).
namespace reviewfiles {

// Low byte goes first, so 300 (0x012C) is stored as 2C 01. A negative value keeps its low 16 bits:
// -2 gives FE FF.
inline void putWord(QByteArray& out, int v) {
  out.append(char(uint16_t(v) & 0xFF));
  out.append(char(uint16_t(v) >> 8));
}

inline QByteArray binBytes(int width, int height, const std::vector<int16_t>& values) {
  QByteArray out;
  putWord(out, width);
  putWord(out, height);
  putWord(out, 13);
  for (int16_t v : values) putWord(out, v);
  return out;
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Stored tenths of a temperature in tenths: negatives as 9000 + magnitude.
inline int16_t stored(int signedTenths) {
  // For example -35 becomes 9035, while 35 stays 35.
  return int16_t(signedTenths < 0 ? 9000 - signedTenths : signedTenths);
}

struct Roi {
  int slot, sx, sy, ex, ey, mode;
  double lv1 = 80.0, lv2 = 120.0, dt = 200.0;
};

// roiCount is written as given and not compared with rois.size(), so a test can claim three ROIs
// while filling slot 7 alone.
inline bool writeIni(const QString& path, const QString& name, int roiCount, double dtLimit,
                     const std::vector<Roi>& rois) {
  IniFile ini;
  ini.setPath(path);
  ini.setValue(u"CAM", u"NAME", name);
  ini.setValue(u"CAM", u"ROICNT", QString::number(roiCount));
  ini.setValue(u"CAM", u"DT_LIM", textnum::fixed(dtLimit, 1));
  for (const Roi& r : rois) {
    const QString n = QString::number(r.slot);
    ini.setValue(u"CAM", QString("ENABLE_" + n), "1");
    ini.setValue(u"CAM", QString("MODE_" + n), QString::number(r.mode));
    ini.setValue(u"CAM", QString("LV1_" + n), textnum::fixed(r.lv1, 1));
    ini.setValue(u"CAM", QString("LV2_" + n), textnum::fixed(r.lv2, 1));
    ini.setValue(u"CAM", QString("DT_" + n), textnum::fixed(r.dt, 1));
    ini.setValue(u"CAM", QString("SX_" + n), QString::number(r.sx));
    ini.setValue(u"CAM", QString("SY_" + n), QString::number(r.sy));
    ini.setValue(u"CAM", QString("EX_" + n), QString::number(r.ex));
    ini.setValue(u"CAM", QString("EY_" + n), QString::number(r.ey));
  }
  return ini.save();
}

}  // namespace reviewfiles
