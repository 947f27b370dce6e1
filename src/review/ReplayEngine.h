#pragma once

#include <QDate>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "review/ReplaySpeed.h"

class ReviewRecording;

// The clock of the review: one single-shot timer, re-armed at the end of each
// tick, paces the replay of the recording that ReviewRecording loaded. Each
// tick decodes the frame at the current position into the temperature map and
// computes the frame and ROI statistics; while playing it also moves on,
// emits the trend points of the first ten ROIs and writes the CSV capture line.
//
// The review window wires the signals to its plot, play button and pictures;
// the picture side calls EndOfData() when the video runs out.
// User-interface thread only; ticks never overlap.
class ReplayEngine : public QObject {
  Q_OBJECT
 public:
  static constexpr int kFirstTickMs = 33;
  static constexpr int kPlotChannels = 10;

  explicit ReplayEngine(ReviewRecording& recording, QObject* parent = nullptr);
  ~ReplayEngine() override;

  // The whole open: plot cleared, playing stopped, the recording loaded, the
  // replay state reset, the chart start time taken from the base name, and
  // the first tick armed 33 ms later when anything loaded.
  void OpenRecording(const QString& path);

  // The tick (also what the timer runs).
  void OnTimer();
  // Decoding, statistics and the playing step of one tick.
  void ComputeFrameStatistics();

  // Play/stop toggle. `csvPath` is the capture file chosen when the CSV box is
  // checked (empty: no capture); a file that cannot be created gives none.
  void Play(const QString& csvPath = QString());
  void PrevFrame();
  void NextFrame();
  void SetSpeed(ReplaySpeed speed);
  // The data ran out: playing stops, at end is set, the CSV capture closes.
  void EndOfData();

  // Timer control of the dialog (its open-file dialog stops and resumes it).
  void StopTimer() { timer_.stop(); }
  void ArmTimer(int ms) { timer_.start(ms); }
  bool timerActive() const { return timer_.isActive(); }
  int timerIntervalMs() const { return timer_.interval(); }

  int periodMs() const { return periodMs_; }
  double chartTime() const { return chartTime_; }
  void setChartTime(double days) { chartTime_ = days; }
  qint64 position() const { return position_; }
  bool playing() const { return playing_; }
  bool atEnd() const { return atEnd_; }
  bool firstVisiblePending() const { return firstVisiblePending_; }
  void setFirstVisiblePending(bool pending) { firstVisiblePending_ = pending; }
  float frameMin() const { return frameMin_; }
  float frameMax() const { return frameMax_; }
  float frameMean() const { return frameMean_; }
  const QString& csvPath() const { return csvPath_; }
  bool csvOpen() const { return csv_.isOpen(); }

  // Degrees C of a stored value: tenths, with 9000 + m standing for -m/10.
  static float decodeTenths(int16_t stored);
  // Chart start time of a recording: today at the hhmmss of its .bin base
  // name; none when that is no time of day.
  static std::optional<double> chartStartTime(const QString& binPath, QDate today);

 signals:
  void plotCleared();
  void plotPoint(int channel, double chartTime, double value);
  void playingChanged(bool playing);  // the play button: "■" while playing, else "▶"
  void frameDecoded();                // the map holds a new frame: scale it
  void drawFrames();                  // draw both pictures (every tick)

 private:
  void computeRoiStatistics();
  void addPlotPoints();
  void stepChart(int direction);
  void writeCsvLine();
  void closeCsv();
  qint64 frameValues() const;

  ReviewRecording& rec_;
  QTimer timer_;
  int periodMs_ = 99;
  double chartTime_ = 0.0;
  double chartFactor_ = replayspeed::chartFactor(99);
  qint64 position_ = 0;
  bool playing_ = false;
  bool atEnd_ = false;
  bool firstVisiblePending_ = true;
  float frameMin_ = 0.0f;
  float frameMax_ = 0.0f;
  float frameMean_ = 0.0f;
  QString csvPath_;
  QFile csv_;
};
