// A thermal recording (.bin and its .ini) through the review: the reader, the
// replay engine's frames, statistics, steps and CSV capture, and the display's
// scaled, coloured and overlaid picture with the cursor temperature.
//
// Input: a byte of options (bits 0-2 the palette, bit 3 play with a CSV
// capture), the cursor's x and y (16 bits each), the length of the .ini text
// (16 bits) and the text, then the .bin bytes.
#include <QByteArray>
#include <QFile>

#include "FuzzSupport.h"
#include "review/ReplayEngine.h"
#include "review/ReviewDisplay.h"
#include "review/ReviewRecording.h"

namespace {

// Ticks per input: a few frames forward, as a replay shows them.
constexpr int kTicks = 6;

void drawTick(ReplayEngine& engine, ReviewRecording& rec, ReviewDisplay& display, int x, int y) {
  engine.ComputeFrameStatistics();
  if (rec.thermalLoaded)
    ReviewDisplay::ScaleFrame(rec, engine.frameMin(), engine.frameMax(), engine.frameMean());
  display.DrawThermal(rec);
  display.OnMouseMove(rec, Qt::NoButton, Qt::NoModifier, x, y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  const uint8_t options = in.u8();
  const int x = in.u16(), y = in.u16();
  const QByteArray ini = in.bytes(in.u16());
  const QByteArray bin = in.rest();
  const QString binPath = fuzzsupport::WriteScratchFile(QStringLiteral("120000.bin"), bin);
  fuzzsupport::WriteScratchFile(QStringLiteral("120000.ini"), ini);

  ReviewRecording rec;
  ReplayEngine engine(rec);
  ReviewDisplay display;
  display.init(332, 218);
  display.setPalette(options & 7);
  engine.OpenRecording(binPath);
  engine.StopTimer();
  if (options & 8) engine.Play(fuzzsupport::ScratchFolder() + QStringLiteral("/capture.csv"));
  for (int tick = 0; tick < kTicks; ++tick) drawTick(engine, rec, display, x, y);
  engine.NextFrame();
  engine.PrevFrame();
  drawTick(engine, rec, display, x, y);
  return 0;
}
