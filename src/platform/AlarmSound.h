#pragma once

#include <QString>
#include <vector>

// Alarm sounds go through one player, like message boxes through one service:
// the application plays them with QSoundEffect, tests install a recorder that
// keeps the paths instead of playing them.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  // Starts the sound file at `path` and returns at once; a sound still playing
  // stops first. UI thread. Never fails: a missing file or a machine without
  // an audio device plays nothing.
  virtual void play(const QString& path) = 0;
};

// The installed player (a test's, or by default the QSoundEffect player).
// Not owned.
void setSoundPlayer(SoundPlayer* player);
SoundPlayer& soundPlayer();

void playSound(const QString& path);

// Keeps every path asked for, in order. Installs itself for its lifetime.
class RecordingSoundPlayer : public SoundPlayer {
 public:
  RecordingSoundPlayer();
  ~RecordingSoundPlayer() override;
  void play(const QString& path) override { played.push_back(path); }

  std::vector<QString> played;

 private:
  SoundPlayer* previous_;
};
