// Decoding of the camera's reply datagrams (UI thread).
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstring>

#include "camera/CameraLink.h"
#include "platform/Saturate.h"
#include "platform/TextNumber.h"

namespace {

constexpr int kCounterWrap = 60000;
constexpr float kReferenceLimit = 60.0f;
constexpr double kOffsetLimit = 1000.0;

// One reply: bytes past the datagram's end read as zero, and the reply's text
// ends at its first zero byte or at the datagram's end, whichever comes first.
class Reply {
 public:
  Reply(const uint8_t* data, int length) : data_(data), length_(length) {
    const void* zero = std::memchr(data, 0, static_cast<size_t>(length));
    textLength_ = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - data) : length;
  }
  int at(int i) const { return i >= 0 && i < length_ ? data_[i] : 0; }
  int signedAt(int i) const { return static_cast<int8_t>(at(i)); }
  int signedWord(int i) const { return static_cast<int16_t>((at(i) << 8) | at(i + 1)); }
  bool has(int from, const char* letters) const {
    for (int i = 0; letters[i]; ++i)
      if (at(from + i) != static_cast<uint8_t>(letters[i])) return false;
    return true;
  }
  // Text bytes [from, from + count), cut at the end of the text.
  QString text(int from, int count) const {
    if (from >= textLength_) return {};
    const int n = std::min(count, textLength_ - from);
    return QString::fromLatin1(reinterpret_cast<const char*>(data_ + from), n);
  }
  QString wholeText() const { return text(0, textLength_); }
  int textLength() const { return textLength_; }
  int length() const { return length_; }

 private:
  const uint8_t* data_;
  int length_;
  int textLength_;
};

int nextCount(int count) { return count + 1 > kCounterWrap ? 0 : count + 1; }

// The decimal value of one character alone: a digit gives itself, anything else 0.
int digitValue(int c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// "RI" followed by x, y and size delta, comma-separated. A field counts only
// when its terminator (a comma, or a zero byte) lies inside the datagram;
// parsing ends at a zero byte.
VisibleAlignment parseAlignment(const Reply& r) {
  VisibleAlignment a;
  int* fields[3] = {&a.xOffset, &a.yOffset, &a.sizeDelta};
  int start = 2;
  for (int f = 0; f < 3; ++f) {
    int end = start;
    while (end < r.length() && r.at(end) != ',' && r.at(end) != 0) ++end;
    if (end >= r.length()) break;
    QString field;
    for (int i = start; i < end; ++i) field += QChar(static_cast<char16_t>(r.at(i)));
    *fields[f] = textnum::toInt(field);
    if (r.at(end) == 0) break;
    start = end + 1;
  }
  return a;
}

}  // namespace

void CameraLink::ParseReply(const uint8_t* data, int length) {
  if (!data || length < 1) return;
  const Reply r(data, length);

  if (r.at(0) == 'A') {
    raise(cameraevent::kAlive, 0);
    counters_.aliveReplyCount = nextCount(counters_.aliveReplyCount.load());
    counters_.lastAliveDigit = r.at(1) - '0';
    return;
  }
  if (r.has(0, "RI")) {
    const VisibleAlignment a = parseAlignment(r);
    std::lock_guard<std::mutex> guard(*lock_);
    alignment_ = a;
    return;
  }
  if (!r.has(0, "QC0")) return;

  if (r.has(4, "M04")) {
    raise(cameraevent::kM04, r.signedAt(8));
  } else if (r.has(4, "M03")) {
    raise(cameraevent::kM03, r.signedAt(8));
  } else if (r.has(4, "M05")) {
    const int n = r.textLength();
    // Held to a thousand degrees either way, far beyond any correction a
    // camera makes: a reply such as 9e38 would make every temperature
    // infinite.
    const float offset = static_cast<float>(
        std::clamp(textnum::toDouble(r.text(std::max(0, n - 9), 9)), -kOffsetLimit, kOffsetLimit));
    {
      std::lock_guard<std::mutex> guard(*lock_);
      params_.temperatureOffset = offset;
    }
    raise(cameraevent::kOffset, saturatingCast<int>(offset * 10.0f));
  } else if (r.has(4, "M02")) {
    int range = 0;
    switch (r.at(9)) {
      case 'C': case 'D': range = 2; break;
      case 'E': case 'F': range = 1; break;
      case 'G': case 'H': range = 3; break;
      default: break;
    }
    if (r.at(8) == '5') {
      std::lock_guard<std::mutex> guard(*lock_);
      params_.highRange = 1;
    }
    raise(cameraevent::kRange, range);
  } else if (r.has(4, "M08")) {
    raise(cameraevent::kM08, 0);
  } else if (r.has(4, "M15I")) {
    const int flag = r.at(8) != 0 ? 1 : 0;
    {
      std::lock_guard<std::mutex> guard(*lock_);
      params_.compensation = flag;
    }
    if (flag) sendText("QC00M16I", 8, 8);
    SelectCalibration(flag);
    raise(cameraevent::kCompensation, flag);
  } else if (r.has(4, "M16I")) {
    const float gain = static_cast<float>(r.signedWord(9)) / 1000.0f;
    const float rawOffset = static_cast<float>(r.signedWord(11));
    float reference = static_cast<float>(r.signedWord(13)) / 100.0f;
    if (reference > kReferenceLimit) reference = 1.0f;
    std::lock_guard<std::mutex> guard(*lock_);
    params_.gain = gain;
    params_.rawOffset = rawOffset;
    params_.referenceTemperature = reference;
  } else if (r.has(4, "M21")) {
    const QList<QString> fields = r.wholeText().split(QLatin1Char(','));
    const auto field = [&](int i) { return i < fields.size() ? fields[i] : QString(); };
    std::lock_guard<std::mutex> guard(*lock_);
    RoiSetting& roi = rois_[static_cast<size_t>(digitValue(r.at(8)))];
    roi.ENABLE = digitValue(r.at(9));
    // The camera's corners are held to the frame like those of the ROI file.
    roi.SX = clampStartCorner(textnum::toInt(field(1)), width_);
    roi.SY = clampStartCorner(textnum::toInt(field(2)), height_);
    roi.EX = clampEndCorner(textnum::toInt(field(3)), width_);
    roi.EY = clampEndCorner(textnum::toInt(field(4)), height_);
    roi.LV1 = static_cast<float>(textnum::toDouble(field(5)) / 10.0);
    roi.LV2 = static_cast<float>(textnum::toDouble(field(6)) / 10.0);
    roi.MODE = textnum::toInt(field(7));
    roi.spare = textnum::toInt(field(8));
  } else if (r.has(4, "M23")) {
    raise(cameraevent::kM23, textnum::toInt(r.text(8, 5)));
  } else if (r.has(4, "C08")) {
    static constexpr int kWidths[] = {320, 640, 800, 1024};
    const int code = r.at(8);
    raise(cameraevent::kVisibleWidth, code < 4 ? kWidths[code] : 1600);
  } else if (r.has(4, "C07")) {
    raise(cameraevent::kC07, r.signedAt(8));
  } else if (r.has(4, "C04I")) {
    raise(cameraevent::kLight, r.at(8) == 'N' ? 1 : 0);
  }
}
