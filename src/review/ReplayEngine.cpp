/*
 * Replays a recording as a timer-driven loop: each tick decodes the frame at position_ into the
 * recording's map, works out the frame and ROI statistics, asks for a redraw through signals and
 * rearms the timer. position_ counts values, not frames, and moves on after the decode only while
 * playing, together with the trend time. Ticks go on while paused, so the step methods just move
 * position_ and the next tick shows the result. Running out of values stops the playback and
 * closes the CSV capture.
 */
#include "review/ReplayEngine.h"

#include <QTime>
#include <algorithm>

#include "platform/OleDate.h"
#include "platform/TextNumber.h"
#include "review/ReviewRecording.h"

namespace {

constexpr float kNoMax = -1000.0f;
constexpr float kNoMin = 5000.0f;
// Trend points at or below this are no reading.
constexpr float kPlotFloor = -100.0f;

void markEmpty(ReviewRoi& r) {
  r.MAX = kNoMax;
  r.MIN = kNoMin;
  r.AVG = kNoMax;
}

}  // namespace

ReplayEngine::ReplayEngine(ReviewRecording& recording, QObject* parent)
    : QObject(parent), rec_(recording) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ReplayEngine::OnTimer);
}

ReplayEngine::~ReplayEngine() { closeCsv(); }

float ReplayEngine::decodeTenths(int16_t stored) {
  // Stored values are tenths of a degree, and from 900.0 up they stand for negatives: 235 gives
  // 23.5, while 9123 gives 912.3 and so -12.3.
  const double t = stored / 10.0;
  return float(t >= 900.0 ? -(t - 900.0) : t);
}

std::optional<double> ReplayEngine::chartStartTime(const QString& binPath, QDate today) {
  // The last ten characters are expected to be hhmmss.bin: 142530.bin starts the trend at 14:25:30
  // on the given day.
  const QString tail = binPath.right(10);
  const QTime time(textnum::toInt(QStringView(tail).mid(0, 2)),
                   textnum::toInt(QStringView(tail).mid(2, 2)),
                   textnum::toInt(QStringView(tail).mid(4, 2)));
  if (!time.isValid() || !today.isValid()) return std::nullopt;
  return oledate::fromWallClock(today, time);
}

qint64 ReplayEngine::frameValues() const { return qint64(rec_.width) * rec_.height; }

void ReplayEngine::OpenRecording(const QString& path) {
  timer_.stop();
  emit plotCleared();
  playing_ = false;
  emit playingChanged(false);
  // A capture belongs to the recording it was started on.
  closeCsv();
  position_ = 0;
  atEnd_ = false;
  firstVisiblePending_ = true;
  const QString bin = ReviewRecording::basePath(path) + QStringLiteral(".bin");
  // A name that gives no valid time leaves chartTime_ at its previous value.
  if (const auto start = chartStartTime(bin, QDate::currentDate())) chartTime_ = *start;
  if (rec_.Open(path)) timer_.start(kFirstTickMs);
}

void ReplayEngine::OnTimer() {
  timer_.stop();
  if (rec_.thermalLoaded) {
    ComputeFrameStatistics();
    emit frameDecoded();
  }
  emit drawFrames();
  // Rearmed only after the drawing, so a slow frame delays the next tick rather than letting ticks
  // pile up.
  timer_.start(periodMs_);
}

void ReplayEngine::ComputeFrameStatistics() {
  if (!rec_.thermalLoaded) return;
  const qint64 n = qint64(rec_.values.size());
  const qint64 frame = frameValues();
  if (position_ < n) {
    // A frame cut short by the end of the file is decoded as far as it goes.
    const qint64 available = std::min(frame, n - position_);
    const int16_t* src = rec_.values.data() + position_;
    float* dst = rec_.map.data();
    float lo = kNoMin, hi = kNoMax;
    double sum = 0.0;
    for (qint64 i = 0; i < available; ++i) {
      const float t = decodeTenths(src[i]);
      dst[i] = t;
      hi = std::max(hi, t);
      lo = std::min(lo, t);
      sum += t;
    }
    frameMin_ = lo;
    frameMax_ = hi;
    if (available > 0) frameMean_ = float(sum / double(available));
    // With 250 values and frames of 100, the tick at 200 decodes 50, leaves the rest of the map as
    // it was and ends the playback, so position_ stays at 200.
    if (available < frame) EndOfData();
  } else {
    EndOfData();
  }

  // Runs while paused as well, so a changed ROI has new figures at the next tick.
  computeRoiStatistics();

  if (playing_) {
    position_ += frame;
    addPlotPoints();
    stepChart(1);
    if (csv_.isOpen()) writeCsvLine();
  }
}

void ReplayEngine::computeRoiStatistics() {
  const int w = rec_.width, h = rec_.height;
  const float* map = rec_.map.data();
  for (ReviewRoi& r : rec_.rois) {
    if (!r.ENABLE) continue;
    if (r.SX == r.EX && r.SY == r.EY) {
      if (r.SX < 0 || r.SX >= w || r.SY < 0 || r.SY >= h) {
        markEmpty(r);
        continue;
      }
      r.MAX = r.MIN = r.AVG = map[size_t(r.SY) * w + r.SX];
      r.MAXX = r.MINX = r.SX;
      r.MAXY = r.MINY = r.SY;
      continue;
    }
    // Corners outside the frame are held to its edges.
    const int x0 = std::clamp(r.SX, 0, w), x1 = std::clamp(r.EX, 0, w);
    const int y0 = std::clamp(r.SY, 0, h), y1 = std::clamp(r.EY, 0, h);
    markEmpty(r);
    // The end corner is exclusive: 10 to 13 covers columns 10, 11 and 12. Empty or reversed areas
    // keep the values set by markEmpty.
    if (x0 >= x1 || y0 >= y1) continue;
    double sum = 0.0;
    for (int y = y0; y < y1; ++y) {
      const float* row = map + size_t(y) * w;
      for (int x = x0; x < x1; ++x) {
        const float v = row[x];
        if (v > r.MAX) {
          r.MAX = v;
          r.MAXX = x;
          r.MAXY = y;
        }
        if (v < r.MIN) {
          r.MIN = v;
          r.MINX = x;
          r.MINY = y;
        }
        sum += v;
      }
    }
    r.AVG = float(sum / (double(x1 - x0) * (y1 - y0)));
  }
}

void ReplayEngine::addPlotPoints() {
  for (int k = 0; k < kPlotChannels; ++k) {
    const ReviewRoi& r = rec_.rois[size_t(k)];
    if (!r.ENABLE) continue;
    const float value = r.chosenValue();
    if (value > kPlotFloor) emit plotPoint(k, chartTime_, value);
  }
}

void ReplayEngine::stepChart(int direction) {
  // Uses the current period and factor, so a step back undoes a step forward only at the same
  // speed.
  chartTime_ += direction * ((periodMs_ + 20) * chartFactor_);
}

void ReplayEngine::writeCsvLine() {
  const QTime t = oledate::toWallClock(chartTime_).time;
  QString line = QString::asprintf("%02d_%02d_%02d,", t.isValid() ? t.hour() : 0,
                                   t.isValid() ? t.minute() : 0, t.isValid() ? t.second() : 0);
  // Columns follow the enabled ROIs in list order, so switching one on or off during a capture
  // shifts the later ones.
  for (const ReviewRoi& r : rec_.rois)
    if (r.ENABLE) line += textnum::fixed(r.MAX, 1) + u',';
  line += QStringLiteral("\r\n");
  csv_.write(line.toLatin1());
}

void ReplayEngine::closeCsv() {
  if (csv_.isOpen()) csv_.close();
}

void ReplayEngine::EndOfData() {
  playing_ = false;
  atEnd_ = true;
  closeCsv();
  emit playingChanged(false);
}

void ReplayEngine::Play(const QString& csvPath) {
  if (playing_) {
    closeCsv();
    playing_ = false;
    emit playingChanged(false);
    return;
  }
  closeCsv();
  if (!csvPath.isEmpty()) {
    csvPath_ = csvPath;
    csv_.setFileName(csvPath_);
    // A file that cannot be created: the replay runs without a capture.
    (void)csv_.open(QIODevice::WriteOnly | QIODevice::Truncate);
  }
  // Only a replay that reached its end is rewound; a paused one resumes at position_.
  if (atEnd_) {
    if (rec_.thermalLoaded) position_ = 0;
    if (rec_.visibleLoaded) rec_.ReopenVideo();
    atEnd_ = false;
  }
  playing_ = true;
  emit playingChanged(true);
}

void ReplayEngine::PrevFrame() {
  position_ = std::max<qint64>(0, position_ - frameValues());
  stepChart(-1);
}

void ReplayEngine::NextFrame() {
  const qint64 frame = frameValues();
  const qint64 n = qint64(rec_.values.size());
  position_ += frame;
  if (position_ >= n) {
    // The start of the last frame, also when the file ends in a partial one:
    // a position between frames would show a shifted picture.
    position_ = frame > 0 && n > 0 ? (n - 1) / frame * frame : 0;
  }
  addPlotPoints();
  stepChart(1);
}

void ReplayEngine::SetSpeed(ReplaySpeed speed) {
  // Restarting the timer makes the new period count from now. Period and factor change together
  // because stepChart multiplies them.
  timer_.stop();
  periodMs_ = replayspeed::periodMs(speed);
  chartFactor_ = replayspeed::chartFactor(periodMs_);
  timer_.start(periodMs_);
}
