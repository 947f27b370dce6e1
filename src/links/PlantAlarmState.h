#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "links/TowerLamp.h"

class SignalSender;

// What the tower lamp and the signal device show on the plant floor.
enum class PlantAlarmState { Normal, Warning, Danger };

// A camera as the per-second outputs see it.
struct PlantCamera {
  bool connected = false;
  int alarmLevel = 0;  // 0 none, 1 warning, 2 danger, 3 delta T, 4 flame
  int plcOutput = 0;   // DO
};

// The states sent in one second, in order: the normal state, a warning for
// each connected camera at level 1 before the first one at level 2 or 3, and
// the danger state when there is such a camera. The last one stands.
std::vector<PlantAlarmState> PlantAlarmStates(const std::vector<PlantCamera>& cameras);

LampPattern LampPatternOf(PlantAlarmState state);

// The two 'E' reports of a state, p1 to p5 each.
using SignalPattern = std::array<uint8_t, 5>;
std::array<SignalPattern, 2> SignalPatternsOf(PlantAlarmState state);

// Lamp pattern, then the two signal reports, handed to the signal device's
// worker as one state.
void ShowPlantAlarmState(PlantAlarmState state, TowerLamp* lamp, SignalSender* signal);

// The PLC coil of the first connected camera in danger (level 2): the low
// byte of its DO; none switches every output off.
std::optional<int> PlcDangerCoil(const std::vector<PlantCamera>& cameras);
