#include "platform/SoundEffectPlayer.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

bool SoundEffectPlayer::canPlay(const QString& path) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return false;
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  // A machine without sound hardware (a server, a test box) stays silent.
  return !QMediaDevices::defaultAudioOutput().isNull();
}

void SoundEffectPlayer::play(const QString& path) {
  if (!canPlay(path)) return;
  // Like the one-channel asynchronous playback the alarm was built for: a new
  // sound cuts the one still playing.
  for (auto it = effects_.begin(); it != effects_.end(); ++it)
    if (it.key() != path && it.value()) it.value()->stop();
  QPointer<QSoundEffect>& effect = effects_[path];
  if (!effect) {
    effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(QUrl::fromLocalFile(path));
  }
  // Loading is asynchronous; a play asked for meanwhile starts once loaded,
  // and a file that does not decode stays silent.
  effect->stop();
  effect->play();
}
