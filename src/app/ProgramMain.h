#pragma once

#include <functional>

class CMainFrame;
class CYRALumetView;

// The whole program, as main runs it: the application object, the main window
// with its view, the stop signals, the display's loss, the shutdown and the
// way out. Returns the exit code (or ends the process itself when a hung
// database server still holds its thread).
//
// Hooks for a program that wraps it (a test's): `beforeStart` runs on the
// new view before its start-up, `started` once the start-up has been asked
// for and the display's loss is watched. Either may be empty.
struct ProgramHooks {
  std::function<void(CYRALumetView&)> beforeStart;
  std::function<void(CMainFrame&, CYRALumetView&)> started;
};
int RunProgram(int argc, char** argv, const ProgramHooks& hooks = {});
