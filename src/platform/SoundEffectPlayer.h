#pragma once

#include <QHash>
#include <QPointer>
#include <QString>

#include "platform/AlarmSound.h"

class QSoundEffect;

// The default alarm sound player, over Qt Multimedia's QSoundEffect. One
// effect per file, made at its first play and kept (the alarm sounds repeat
// every few seconds); the effects belong to the application object and go
// with it. UI thread only.
class SoundEffectPlayer : public SoundPlayer {
 public:
  void play(const QString& path) override;

  // What play() checks first: an application object, an audio output and
  // the file. False means it plays nothing.
  static bool canPlay(const QString& path);

 private:
  QHash<QString, QPointer<QSoundEffect>> effects_;
};
