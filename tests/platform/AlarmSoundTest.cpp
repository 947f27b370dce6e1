#include "platform/AlarmSound.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <thread>

#include "TestSupport.h"
#include "platform/SoundEffectPlayer.h"

namespace {

// A short, valid 8 kHz mono 16-bit PCM file.
QByteArray tinyWave() {
  const quint32 samples = 800;
  const quint32 dataBytes = samples * 2;
  QByteArray w;
  auto u32 = [&](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    w.append(b, 4);
  };
  auto u16 = [&](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    w.append(b, 2);
  };
  w.append("RIFF");
  u32(36 + dataBytes);
  w.append("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  w.append("data");
  u32(dataBytes);
  for (quint32 i = 0; i < samples; ++i) u16(static_cast<quint16>((i % 16) * 1000));
  return w;
}

}  // namespace

TEST(AlarmSound, RecorderTakesThePlaysWhileInstalledAndPutsThePreviousPlayerBack) {
  RecordingSoundPlayer outer;
  {
    RecordingSoundPlayer inner;
    playSound(QStringLiteral("/x/Alarm.wav"));
    playSound(QStringLiteral("/x/Alarm2.wav"));
    EXPECT_EQ(inner.played, (std::vector<QString>{QStringLiteral("/x/Alarm.wav"),
                                                  QStringLiteral("/x/Alarm2.wav")}));
  }
  playSound(QStringLiteral("/x/Alarm.wav"));
  EXPECT_EQ(outer.played, std::vector<QString>{QStringLiteral("/x/Alarm.wav")});
}

TEST(AlarmSound, DefaultPlayerIsSilentNotFailingForMissingFilesOtherThreadsAndNoDevice) {
  QTemporaryDir dir;
  const QString wave = dir.filePath(QStringLiteral("Alarm.wav"));
  {
    QFile f(wave);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tinyWave());
  }
  const QString missing = dir.filePath(QStringLiteral("Alarm2.wav"));
  EXPECT_FALSE(SoundEffectPlayer::canPlay(missing));
  EXPECT_FALSE(SoundEffectPlayer::canPlay(QString()));
  EXPECT_FALSE(SoundEffectPlayer::canPlay(dir.path()));  // a folder is no sound

  bool onWorker = true;
  std::thread worker([&] { onWorker = SoundEffectPlayer::canPlay(wave); });
  worker.join();
  EXPECT_FALSE(onWorker);

  // Whatever this machine has for audio, playing returns at once and the
  // event loop goes on; a second play of the same and of a missing file too.
  SoundEffectPlayer player;
  player.play(wave);
  player.play(missing);
  player.play(wave);
  testsupport::pump(50);
}
