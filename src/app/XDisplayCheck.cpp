#include "app/XDisplayCheck.h"

#include <QList>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// The value of Qt's option `name` ("-platform" or "--platform" and the
// like); null when it is not given.
const char* option(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    const char* arg = argv[i];
    if (std::strncmp(arg, "--", 2) == 0) ++arg;
    if (std::strcmp(arg, name) == 0) return argv[i + 1];
  }
  return nullptr;
}

// The platform Qt will load: the option, else QT_QPA_PLATFORM, else X11.
// A list ("xcb;offscreen") starts with the one tried first; arguments
// follow a colon.
bool usesX11(int argc, char** argv) {
  const char* chosen = option(argc, argv, "-platform");
  if (!chosen || !*chosen) chosen = std::getenv("QT_QPA_PLATFORM");
  if (!chosen || !*chosen) return true;
  const QByteArray name = QByteArray(chosen).split(';').first().split(':').first().trimmed();
  return name.isEmpty() || name == "xcb";
}

}  // namespace

namespace xdisplay {

QByteArray unavailableReason(int argc, char** argv) {
  if (!usesX11(argc, argv)) return {};
  const char* display = option(argc, argv, "-display");
  if (!display) display = std::getenv("DISPLAY");
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const bool failed = xcb_connection_has_error(connection) != 0;
  xcb_disconnect(connection);
  if (!failed) return {};
  const QByteArray why = display && *display
                             ? "X display \"" + QByteArray(display) + "\" cannot be opened"
                             : QByteArray("DISPLAY is not set");
  return "yralumet: no X display (" + why + "); set DISPLAY to a running X server";
}

}  // namespace xdisplay
