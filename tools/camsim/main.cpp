// The stand-in thermal camera program: N simulated cameras on one address.
//   camsim --cameras N --base-port P --type 80|160|384 --fps F --address A [--dual]
// Camera k answers on A, port P + k + 10000, and streams to whoever sent "S".

#include "camsim/SimCameraSet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

// A volatile sig_atomic_t is a type that a signal handler may write while the main code reads it.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, because Qt and stdio calls are not allowed inside a signal handler. The poll
// timer in main() does the actual quitting.
void onSignal(int) { g_stop = 1; }

// Ends the program with status 2. As it does not return, callers can go on using a value right
// after their check, such as the parsed type in parseTypes().
[[noreturn]] void fail(const QString& message) {
  std::fprintf(stderr, "camsim: %s\n", qPrintable(message));
  std::exit(2);
}

// Reads the given value or the option's default. An option with neither yields empty text, which
// is not a number and ends the program, so options without a default are tested with isSet()
// first.
double number(const QCommandLineParser& parser, const QString& name) {
  bool ok = false;
  const double value = parser.value(name).toDouble(&ok);
  if (!ok) fail(QStringLiteral("--%1 wants a number, not \"%2\"").arg(name, parser.value(name)));
  return value;
}

QList<SimCameraType> parseTypes(const QString& list) {
  QList<SimCameraType> types;
  // Empty entries are dropped and blanks trimmed, so "80,, 160" gives two types. A list of nothing
  // but commas ends up empty and is refused below.
  for (const QString& item : list.split(',', Qt::SkipEmptyParts)) {
    const auto type = parseCameraType(item.trimmed().toStdString());
    if (!type) fail(QStringLiteral("unknown camera type \"%1\" (80, 160 or 384)").arg(item));
    types.append(*type);
  }
  if (types.isEmpty()) fail(QStringLiteral("no camera type given"));
  return types;
}

void printCounters(const char* name, const SimCounters& c) {
  // The casts make each counter match %llu whatever its own integer type is.
  std::printf(
      "%s: frames %llu, datagrams %llu, visible frames %llu, send failures %llu, "
      "skipped frames %llu, commands %llu, replies %llu\n",
      name, static_cast<unsigned long long>(c.framesSent),
      static_cast<unsigned long long>(c.datagramsSent()),
      static_cast<unsigned long long>(c.visibleFramesSent),
      static_cast<unsigned long long>(c.sendFailures),
      static_cast<unsigned long long>(c.framesSkipped),
      static_cast<unsigned long long>(c.commandsReceived),
      static_cast<unsigned long long>(c.repliesSent));
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the timers and the event loop that the cameras depend on.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("camsim"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Stand-in thermal cameras: camera k answers commands on ADDRESS, port P + k + 10000."));
  parser.addHelpOption();
  // Without a value name the option is a plain switch. A fallback is what value() returns when the
  // option is absent; isSet() stays false then, which is how the code below tells a given option
  // from a default.
  const auto option = [&](const char* name, const char* help, const char* valueName,
                          const char* fallback) {
    QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
    if (valueName) {
      o.setValueName(QString::fromLatin1(valueName));
      if (fallback) o.setDefaultValue(QString::fromLatin1(fallback));
    }
    parser.addOption(o);
  };
  option("cameras", "Number of cameras (default: one per --types entry, else 1).", "N", nullptr);
  option("base-port", "Port P of camera 0; camera k uses P + k.", "P", "5000");
  option("type", "Camera type of every camera: 80, 160 or 384.", "TYPE", nullptr);
  option("types", "Comma list of types, camera k takes entry k mod length.", "LIST", nullptr);
  option("fps", "Frames a second.", "F", "15");
  option("address", "The cameras' own address.", "A", "127.0.0.2");
  option("dual", "Every camera also streams visible JPEG pictures.", nullptr, nullptr);
  option("dual-every", "Camera k is dual when k mod K is 0.", "K", nullptr);
  option("background", "Background temperature, degrees.", "T", "25");
  option("region", "Held region as x,y,width,height (pixels).", "RECT", nullptr);
  option("region-temp", "Temperature of the held region, degrees.", "T", "60");
  option("hot-spot-temp", "Temperature of the moving hot spot, degrees.", "T", "150");
  option("no-hot-spot", "No moving hot spot.", nullptr, nullptr);
  option("sensor-temp", "Sensor temperature the stream reports, degrees.", "T", "30");
  option("hold", "Set the shutter hold marker in every frame.", nullptr, nullptr);
  option("flame", "Flame input level (160x120 cameras).", "L", "0");
  option("silent-after", "Go silent (no replies, no frames) after S seconds.", "S", nullptr);
  option("seconds", "Quit after S seconds.", "S", nullptr);
  option("tick-ms", "Pacing timer interval.", "MS", "2");
  // Handles --help and unknown options itself, ending the program in both cases.
  parser.process(app);

  SimCameraSetConfig config;
  config.address = QHostAddress(parser.value(QStringLiteral("address")));
  // Text that cannot be parsed as an address gives a null QHostAddress.
  if (config.address.isNull()) fail(QStringLiteral("--address wants an IPv4 address"));
  const double basePort = number(parser, QStringLiteral("base-port"));
  // Checked while still a double, so that the cast to 16 bits below cannot overflow. A fraction is
  // dropped: 5000.7 becomes 5000.
  if (basePort < 1 || basePort > 65535) fail(QStringLiteral("--base-port out of range"));
  config.basePort = static_cast<quint16>(basePort);
  // --types wins when both options are given. With neither, the config keeps its default of one
  // 160x120 entry.
  if (parser.isSet(QStringLiteral("types"))) {
    config.types = parseTypes(parser.value(QStringLiteral("types")));
  } else if (parser.isSet(QStringLiteral("type"))) {
    config.types = parseTypes(parser.value(QStringLiteral("type")));
  }
  // An explicit --cameras comes first, then the length of the --types list: "--types 80,384" alone
  // makes two cameras.
  config.count = parser.isSet(QStringLiteral("cameras"))
                     ? static_cast<int>(number(parser, QStringLiteral("cameras")))
                 : parser.isSet(QStringLiteral("types")) ? static_cast<int>(config.types.size())
                                                         : 1;
  // The last camera's port may be at most 45535, so base port 45535 works for one camera but not
  // for two. This also leaves room for the command ports, which lie 10000 higher.
  if (config.count < 1 || config.basePort + config.count - 1 > 65535 - 20000)
    fail(QStringLiteral("camera count or base port out of range"));
  config.framesPerSecond = number(parser, QStringLiteral("fps"));
  if (config.framesPerSecond <= 0) fail(QStringLiteral("--fps must be above 0"));
  // --dual is the same as --dual-every 1, since k % 1 is 0 for each camera, and it overrides
  // --dual-every.
  config.dualEvery = parser.isSet(QStringLiteral("dual")) ? 1
                     : parser.isSet(QStringLiteral("dual-every"))
                         ? static_cast<int>(number(parser, QStringLiteral("dual-every")))
                         : 0;
  // An interval of 0 would make the timer fire on every turn of the event loop and keep a
  // processor core busy.
  config.tickMs = std::max(1, static_cast<int>(number(parser, QStringLiteral("tick-ms"))));

  SimCameraSet cameras(config);
  QRect region;
  if (parser.isSet(QStringLiteral("region"))) {
    const QStringList parts = parser.value(QStringLiteral("region")).split(',');
    if (parts.size() != 4) fail(QStringLiteral("--region wants x,y,width,height"));
    region = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
  }
  // The settings are applied before start(), so they are in place when the cameras begin to
  // answer.
  for (int k = 0; k < cameras.size(); ++k) {
    SimCamera& camera = cameras.camera(k);
    SimScene& scene = camera.scene();
    scene.setBackground(static_cast<float>(number(parser, QStringLiteral("background"))));
    // Without --region the scene keeps its built-in region, 40 x 30 pixels at (20, 15) for
    // 160x120, and only its temperature is set. A given rectangle is clipped by each scene to its
    // own frame, so cameras of different sizes can share it.
    scene.setRegion(parser.isSet(QStringLiteral("region")) ? region : scene.region(),
                    static_cast<float>(number(parser, QStringLiteral("region-temp"))));
    scene.setHotSpotTemperature(
        static_cast<float>(number(parser, QStringLiteral("hot-spot-temp"))));
    scene.setHotSpot(!parser.isSet(QStringLiteral("no-hot-spot")));
    camera.setSensorTemperature(static_cast<float>(number(parser, QStringLiteral("sensor-temp"))));
    camera.setHoldMarker(parser.isSet(QStringLiteral("hold")));
    camera.setFlameLevel(static_cast<int>(number(parser, QStringLiteral("flame"))));
  }

  QString error;
  if (!cameras.start(&error)) fail(error);
  for (int k = 0; k < cameras.size(); ++k) {
    const SimCameraConfig& c = cameras.camera(k).config();
    const SimGeometry g = geometryOf(c.type);
    std::printf("camera %d: %s port %d (commands on %d) %dx%d %g fps%s\n", k,
                qPrintable(c.address.toString()), c.port, c.port + 10000, g.width, g.height,
                c.framesPerSecond, c.dual ? " dual" : "");
  }
  // Output to a pipe is held back in a buffer; without the flush a program that reads these lines
  // would wait for them.
  std::fflush(stdout);

  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  QTimer signalPoll;
  // The handler cannot wake the event loop, so the flag is looked at every 50 ms. Quitting this
  // way lets exec() return and the counters below be printed.
  QObject::connect(&signalPoll, &QTimer::timeout, &app, [] {
    if (g_stop) QCoreApplication::quit();
  });
  signalPoll.start(50);

  if (parser.isSet(QStringLiteral("silent-after"))) {
    // Multiplied before the cast, so that 0.5 seconds becomes 500 ms and not 0.
    const auto ms = static_cast<int>(number(parser, QStringLiteral("silent-after")) * 1000);
    // The reference stays valid because the set lives in main() until after the event loop. The
    // cameras are only silenced here; the program keeps running until a signal or --seconds ends
    // it.
    QTimer::singleShot(ms, &app, [&cameras] {
      for (int k = 0; k < cameras.size(); ++k) cameras.camera(k).setSilent(true);
      std::printf("camsim: silent\n");
      std::fflush(stdout);
    });
  }
  if (parser.isSet(QStringLiteral("seconds"))) {
    const auto ms = static_cast<int>(number(parser, QStringLiteral("seconds")) * 1000);
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
  }

  // Cameras are paced and timers fire only while this runs; it returns once quit() is called.
  app.exec();

  for (int k = 0; k < cameras.size(); ++k) {
    // Held in a variable because constData() points into the array, which has to outlive the call
    // below.
    const QByteArray name = "camera " + QByteArray::number(k);
    printCounters(name.constData(), cameras.camera(k).counters());
  }
  printCounters("total", cameras.totals());
  std::fflush(stdout);
  return 0;
}
