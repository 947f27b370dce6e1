#pragma once

#include <QString>

class QCommandLineParser;

// What both load programs do around a run.

// Prints "<application name>: message" to standard error and exits with 2.
[[noreturn]] void failRun(const QString& message);
// The whole number given for --name; fails the run otherwise.
int integerOption(const QCommandLineParser& parser, const char* name);
// Runs the event loop of the calling thread for `ms` milliseconds.
void runEventLoopFor(int ms);
// The stand-in camera program built beside this one, or "camsim" on the PATH.
QString defaultCamsim();
