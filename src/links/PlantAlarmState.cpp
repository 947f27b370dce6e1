/*
 * Reduces the cameras' alarm levels to plant states and turns a state into lamp and signal output.
 * PlantAlarmStates builds the list, and ShowPlantAlarmState puts out one state at a time.
 * PlcDangerCoil reads the cameras itself, independently of that list.
 */
#include "links/PlantAlarmState.h"

#include "links/SignalSender.h"

// Normal comes first, each Warning camera adds its own entry, and the first Danger ends the list:
// connected levels 1, 1, 2, 1 give Normal, Warning, Warning, Danger.
std::vector<PlantAlarmState> PlantAlarmStates(const std::vector<PlantCamera>& cameras) {
  std::vector<PlantAlarmState> states{PlantAlarmState::Normal};
  for (const PlantCamera& camera : cameras) {
    if (!camera.connected) continue;
    if (camera.alarmLevel == 2 || camera.alarmLevel == 3) {
      states.push_back(PlantAlarmState::Danger);
      break;
    }
    if (camera.alarmLevel == 1) states.push_back(PlantAlarmState::Warning);
  }
  return states;
}

LampPattern LampPatternOf(PlantAlarmState state) {
  switch (state) {
    case PlantAlarmState::Warning:
      return kLampWarning;
    case PlantAlarmState::Danger:
      return kLampDanger;
    case PlantAlarmState::Normal:
      break;
  }
  return kLampNormal;
}

std::array<SignalPattern, 2> SignalPatternsOf(PlantAlarmState state) {
  switch (state) {
    case PlantAlarmState::Warning:
      return {{{0, 3, 0, 0, 0}, {0x55, 1, 0, 0, 0}}};
    case PlantAlarmState::Danger:
      return {{{0, 2, 0, 0, 0}, {0, 1, 0, 0, 0}}};
    case PlantAlarmState::Normal:
      break;
  }
  return {{{0, 4, 0, 0, 0}, {0, 0xFF, 0, 0, 0}}};
}

void ShowPlantAlarmState(PlantAlarmState state, TowerLamp* lamp, SignalSender* signal) {
  if (lamp) lamp->Write(LampPatternOf(state));
  if (!signal) return;
  SignalSender::State reports;
  for (const SignalPattern& p : SignalPatternsOf(state)) reports.push_back({'E', p});
  signal->send(std::move(reports));
}

std::optional<int> PlcDangerCoil(const std::vector<PlantCamera>& cameras) {
  for (const PlantCamera& camera : cameras) {
    // Level 3 counts as Danger above but selects no coil here; the first connected camera at level
    // 2 wins.
    if (camera.connected && camera.alarmLevel == 2) return camera.plcOutput & 0xFF;
  }
  return std::nullopt;
}
