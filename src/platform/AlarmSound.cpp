/*
 * Sends each sound to the installed player, or to a default one built on first use while none is
 * installed.
 */
#include "platform/AlarmSound.h"

#include "platform/SoundEffectPlayer.h"

namespace {

SoundPlayer* g_player = nullptr;

SoundPlayer& defaultPlayer() {
  static SoundEffectPlayer player;
  return player;
}

}  // namespace

void setSoundPlayer(SoundPlayer* player) { g_player = player; }

SoundPlayer& soundPlayer() { return g_player ? *g_player : defaultPlayer(); }

void playSound(const QString& path) { soundPlayer().play(path); }

// The previous player is saved before this one replaces it, so nested recorders must end in
// reverse order.
RecordingSoundPlayer::RecordingSoundPlayer() : previous_(g_player) { setSoundPlayer(this); }

RecordingSoundPlayer::~RecordingSoundPlayer() { setSoundPlayer(previous_); }
