#pragma once

#include <QString>

#include "LoadSettings.h"

class QCommandLineParser;
class QTemporaryDir;

// What both load programs do around a run.

// Prints "<application name>: message" to standard error and exits with 2.
[[noreturn]] void failRun(const QString& message);
// The whole number given for --name; fails the run otherwise.
int integerOption(const QCommandLineParser& parser, const char* name);
// Runs the event loop of the calling thread for `ms` milliseconds.
void runEventLoopFor(int ms);
// The stand-in camera program built beside this one, or "camsim" on the PATH.
QString defaultCamsim();

// Adds --name with its help, value name and default.
void addOption(QCommandLineParser& parser, const char* name, const char* help,
               const char* valueName, const char* fallback);
// The options of the cameras both programs stream from: --cameras, --type,
// --fps, --base-port and --rois.
void addCameraOptions(QCommandLineParser& parser);
// The cameras those options ask for (the frame rate aside); fails the run on
// a count, type or port out of range.
LoadSettings cameraSettings(const QCommandLineParser& parser);
// --camsim, or the stand-in built beside this program.
QString camsimProgram(const QCommandLineParser& parser);
// Makes `home` the program folder (YRALUMET_HOME) with the settings of
// `settings`, the links bound to `linkAddress`; fails the run when the folder
// cannot be made or written or a camera's port is taken.
void prepareProgramFolder(const QTemporaryDir& home, const LoadSettings& settings,
                          const char* linkAddress);
