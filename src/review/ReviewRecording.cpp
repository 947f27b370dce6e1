#include "review/ReviewRecording.h"

#include <QFile>
#include <bit>
#include <new>

#include "camera/RecordingHeader.h"
#include "camera/RoiSetting.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/TextNumber.h"

namespace {

const QString kNoThermal = QStringLiteral("IR 파일이 없습니다.");
const QString kBadThermal = QStringLiteral("IR파일에 문제가 있습니다.");
const QString kNoVisible = QStringLiteral("CMOS 파일이 없습니다.");

void inform(const QString& text) { messageBox(text, QString(), MsgButtons::Ok, MsgIcon::Information); }

int16_t littleEndian16(const uint8_t* b) { return int16_t(uint16_t(b[0] | (b[1] << 8))); }

QString oneDecimal(float v) { return textnum::fixed(v, 1); }

}  // namespace

QString ReviewRecording::basePath(const QString& path) {
  return path.size() < 4 ? QString() : path.left(path.size() - 4);
}

void ReviewRecording::ResetRois() {
  for (ReviewRoi& r : rois) r.reset();
}

bool ReviewRecording::Open(const QString& path) {
  ResetRois();
  const QString base = basePath(path);
  binPath = base + QStringLiteral(".bin");
  aviPath = base + QStringLiteral(".avi");
  iniPath = base + QStringLiteral(".ini");
  thermalLoaded = loadThermal();
  visibleLoaded = loadVisible();
  if (!visibleLoaded) inform(kNoVisible);
  LoadRecordingInfo();
  return thermalLoaded || visibleLoaded;
}

void ReviewRecording::releaseThermal() {
  std::vector<int16_t>().swap(values);
  std::vector<float>().swap(map);
  scaled.release();
  width = height = 0;
}

bool ReviewRecording::loadThermal() {
  QFile file(binPath);
  if (!file.open(QIODevice::ReadOnly)) {
    releaseThermal();
    inform(kNoThermal);
    return false;
  }
  const qint64 bytes = file.size();
  uint8_t head[RecordingHeader::kBytes];
  const bool headed = bytes >= RecordingHeader::kBytes &&
                      file.read(reinterpret_cast<char*>(head), sizeof head) == qint64(sizeof head);
  const int w = headed ? littleEndian16(head) : 0;
  const int h = headed ? littleEndian16(head + 2) : 0;
  // No usable frame size, or sizes no recorder writes: refused, and the
  // previous recording's data goes with it (it no longer matches the paths).
  if (w <= 0 || h <= 0 || qint64(w) * h > kMaxFrameValues || bytes > kMaxFileBytes) {
    releaseThermal();
    inform(kBadThermal);
    return false;
  }
  releaseThermal();
  try {
    values.resize(size_t((bytes - RecordingHeader::kBytes) / 2));
    const qint64 want = qint64(values.size()) * 2;
    const qint64 got = want ? file.read(reinterpret_cast<char*>(values.data()), want) : 0;
    // A file cut shorter since its size was taken keeps what was read.
    values.resize(size_t(std::max<qint64>(got, 0) / 2));
    if constexpr (std::endian::native == std::endian::big) {
      for (int16_t& v : values) v = int16_t(uint16_t(v) << 8 | uint16_t(v) >> 8);
    }
    map.assign(size_t(w) * h, 0.0f);
    scaled = cv::Mat(h, w, CV_8UC1, cv::Scalar(0));
  } catch (const std::bad_alloc&) {
    releaseThermal();
    inform(kBadThermal);
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool ReviewRecording::loadVisible() {
  video.release();
  // A camera without a visible sensor records no .avi; do not let the video
  // back end guess at a missing name.
  if (!QFile::exists(aviPath)) return false;
  // The recorders write through FFmpeg; left to itself OpenCV would offer a
  // damaged file to every back end in turn (camera and streaming ones too).
  return video.open(aviPath.toStdString(), cv::CAP_FFMPEG) && video.isOpened();
}

bool ReviewRecording::ReopenVideo() {
  visibleLoaded = loadVisible();
  return visibleLoaded;
}

void ReviewRecording::LoadRecordingInfo() {
  const IniFile ini(iniPath);
  const QString cam = QStringLiteral("CAM");
  auto readInt = [&](QStringView key, int& field) {
    if (ini.has(cam, key)) field = ini.intValue(cam, key);
  };
  auto readFloat = [&](QStringView key, float& field) {
    if (ini.has(cam, key)) field = float(ini.doubleValue(cam, key));
  };
  if (ini.has(cam, u"NAME")) NAME = ini.value(cam, u"NAME");
  readInt(u"ROICNT", ROICNT);
  readFloat(u"DT_LIM", DT_LIM);
  for (int i = 0; i < kRoiCount; ++i) {
    ReviewRoi& r = rois[size_t(i)];
    const QString n = QString::number(i);
    readInt(QString(QStringLiteral("ENABLE_") + n), r.ENABLE);
    readInt(QString(QStringLiteral("MODE_") + n), r.MODE);
    readFloat(QString(QStringLiteral("LV1_") + n), r.LV1);
    readFloat(QString(QStringLiteral("LV2_") + n), r.LV2);
    const QString dtKey = QStringLiteral("DT_") + n;
    DT[size_t(i)] = ini.has(cam, dtKey) ? float(ini.doubleValue(cam, dtKey)) : kNoDeltaRef;
    // Corners are held near the recorded frame: the replay reads only what
    // lies inside it, and the drawing needs values it can scale.
    auto readCorner = [&](const QString& key, int& field, int size) {
      if (ini.has(cam, key)) field = holdNearFrame(ini.intValue(cam, key), size);
    };
    readCorner(QStringLiteral("SX_") + n, r.SX, width);
    readCorner(QStringLiteral("SY_") + n, r.SY, height);
    readCorner(QStringLiteral("EX_") + n, r.EX, width);
    readCorner(QStringLiteral("EY_") + n, r.EY, height);
  }
}

QStringList ReviewRecording::roiRowTexts(int index) const {
  QStringList row{QString::number(index + 1)};
  const ReviewRoi& r = rois[size_t(index)];
  if (!r.ENABLE) return row;
  row << (r.MODE == 0 ? QStringLiteral("MAX") : r.MODE == 1 ? QStringLiteral("MIN") : QStringLiteral("AVG"));
  row << oneDecimal(r.LV1) << oneDecimal(r.LV2);
  const float dt = DT[size_t(index)];
  row << (dt == kNoDeltaRef ? QStringLiteral("-") : oneDecimal(dt));
  return row;
}

QString ReviewRecording::deltaAllowanceText() const {
  for (int i = 0; i < kRoiCount; ++i)
    if (rois[size_t(i)].ENABLE && DT[size_t(i)] != kNoDeltaRef) return oneDecimal(DT_LIM);
  return QStringLiteral("-");
}
