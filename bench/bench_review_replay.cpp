// Cost of the review's replay tick on 384x288 recordings: one frame decoded
// into the map with its frame statistics and 20 ROIs tiling it, and the load
// of a 100-frame recording into memory.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "review/ReplayEngine.h"
#include "review/ReviewRecording.h"

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 288;
constexpr int kFrames = 100;

// Writes kFrames frames to a .bin and the ROI settings to an .ini of the same base name beside it.
// Returns the .bin's path, or an empty string when the .bin cannot be opened or written in full.
QString writeRecording(const QTemporaryDir& dir) {
  const QString base = dir.filePath(QStringLiteral("101500"));
  QByteArray bytes;
  // Three header values of two bytes each, low byte first: 384 (0x0180) becomes 80 01.
  for (int v : {kWidth, kHeight, 13}) bytes.append(char(v & 0xFF)).append(char(v >> 8));
  for (int f = 0; f < kFrames; ++f)
    for (int i = 0; i < kWidth * kHeight; ++i) {
      // The pattern moves 37 steps per frame, so neighbouring frames differ; values stay within 0
      // to 1499 and fit the two bytes written.
      const int tenths = (f * 37 + i) % 1500;
      bytes.append(char(tenths & 0xFF)).append(char(tenths >> 8));
    }
  QFile bin(base + QStringLiteral(".bin"));
  if (!bin.open(QIODevice::WriteOnly) || bin.write(bytes) != bytes.size()) return {};
  IniFile ini;
  ini.setPath(base + QStringLiteral(".ini"));
  for (int k = 0; k < ReviewRecording::kRoiCount; ++k) {
    const QString n = QString::number(k);
    // ROI 7 is column 2, row 1: x 153 to 230, y 72 to 144. Multiplying before dividing makes a
    // tile's EX equal the next column's SX, so no gap is left.
    const int col = k % 5, row = k / 5;
    ini.setValue(u"CAM", QString(QStringLiteral("ENABLE_") + n), QStringLiteral("1"));
    ini.setValue(u"CAM", QString(QStringLiteral("MODE_") + n), QString::number(k % 3));
    ini.setValue(u"CAM", QString(QStringLiteral("SX_") + n), QString::number(col * kWidth / 5));
    ini.setValue(u"CAM", QString(QStringLiteral("EX_") + n), QString::number((col + 1) * kWidth / 5));
    ini.setValue(u"CAM", QString(QStringLiteral("SY_") + n), QString::number(row * kHeight / 4));
    ini.setValue(u"CAM", QString(QStringLiteral("EY_") + n), QString::number((row + 1) * kHeight / 4));
  }
  ini.save();
  return base + QStringLiteral(".bin");
}

void BM_ReplayTickDecodeAndRois(benchmark::State& state) {
  QTemporaryDir dir;
  RecordingMessageService quiet;
  ReviewRecording rec;
  rec.Open(writeRecording(dir));
  ReplayEngine engine(rec);
  for (auto _ : state) {
    engine.ComputeFrameStatistics();
    engine.NextFrame();
    // Once the last frame is reached, a step back leaves NextFrame a frame to go to in the next
    // iteration.
    if (engine.position() + kWidth * kHeight >= qint64(rec.values.size())) engine.PrevFrame();
    benchmark::DoNotOptimize(rec.rois[0].MAX);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ReplayTickDecodeAndRois);

void BM_OpenHundredFrameRecording(benchmark::State& state) {
  QTemporaryDir dir;
  RecordingMessageService quiet;
  const QString path = writeRecording(dir);
  ReviewRecording rec;
  for (auto _ : state) {
    rec.Open(path);
    benchmark::DoNotOptimize(rec.values.data());
  }
  // Two bytes per pixel, header left out: 100 x 384 x 288 x 2 = 22,118,400 bytes per load.
  state.SetBytesProcessed(state.iterations() * qint64(kFrames) * kWidth * kHeight * 2);
}
BENCHMARK(BM_OpenHundredFrameRecording)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
