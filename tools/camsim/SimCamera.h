#pragma once

#include "camsim/SimCameraType.h"
#include "camsim/SimScene.h"
#include "camsim/ThermalDatagramWriter.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>
#include <array>
#include <cstdint>

class SimPacer;

struct SimCameraConfig {
  QHostAddress address{QStringLiteral("127.0.0.2")};  // the camera's own address
  // The camera's configured port P: commands arrive on P + 10000, thermal
  // datagrams go to the link's P and visible chunks to its P + 20000.
  quint16 port = 0;
  SimCameraType type = SimCameraType::T160x120;
  double framesPerSecond = 15.0;
  bool dual = false;  // also streams visible JPEG pictures
};

struct SimCounters {
  quint64 framesSent = 0;  // thermal frames whose every datagram went out
  quint64 thermalDatagramsSent = 0;
  quint64 visibleFramesSent = 0;
  quint64 visibleDatagramsSent = 0;
  quint64 sendFailures = 0;   // datagrams the socket refused (buffer full)
  quint64 framesSkipped = 0;  // frame slots missed because ticks came late
  quint64 commandsReceived = 0;
  quint64 repliesSent = 0;

  quint64 datagramsSent() const { return thermalDatagramsSent + visibleDatagramsSent; }
  SimCounters& operator+=(const SimCounters& other);
};

// One stand-in thermal camera. It answers the link's commands from its own
// address and port P + 10000 (one socket, bound to that address only), and
// while streaming sends paced thermal frames of its scene (and, for a dual
// camera, JPEG pictures) to the address that sent "S".
//
// Lives on one thread with an event loop, together with its pacer; every call
// is made on that thread. Nothing is allocated per datagram while streaming.
class SimCamera : public QObject {
  Q_OBJECT
 public:
  SimCamera(const SimCameraConfig& config, SimPacer& pacer, QObject* parent = nullptr);
  ~SimCamera() override;

  // Binds the command socket; false (see errorString()) when it cannot.
  bool start();
  QString errorString() const { return error_.isEmpty() ? socket_.errorString() : error_; }
  const SimCameraConfig& config() const { return config_; }

  SimScene& scene() { return scene_; }

  // Controls.
  void setHoldMarker(bool on) { header_.holdMarker = on; }
  void setFlameLevel(int level);
  void setSensorTemperature(float degrees);
  // Goes quiet (no replies, no frames, commands still counted) until resumed.
  void setSilent(bool silent);
  bool silent() const { return silent_; }
  void setCompensation(bool on) { compensation_ = on; }
  void setCompensationValues(float gain, float rawOffset, float referenceDegrees);
  void setTemperatureOffset(float degrees) { offsetDegrees_ = degrees; }
  float temperatureOffset() const { return offsetDegrees_; }
  void setRange(int rangeCode, bool highRange);
  void setAlignment(int x, int y, int sizeDelta);
  void setLight(bool on) { lightOn_ = on; }
  bool lightOn() const { return lightOn_; }
  bool streaming() const { return streaming_; }

  // What the link sent: times each command text (up to its first zero byte)
  // arrived, and the last texts in order (at most kLogSize).
  static constexpr int kLogSize = 256;
  int commandCount(const QByteArray& text) const { return commandCounts_.value(text); }
  const QList<QByteArray>& commandLog() const { return commandLog_; }
  void clearCommands();

  const SimCounters& counters() const { return counters_; }

  // Sends what is due at `nowNs` on the pacer's clock; called by the pacer.
  void pace(qint64 nowNs);

 signals:
  void commandReceived(const QByteArray& text);

 private:
  void readCommands();
  void handleCommand(const QByteArray& text, const QHostAddress& sender, quint16 senderPort);
  void reply(const QByteArray& bytes, const QHostAddress& to, quint16 port);
  void startStreaming(const QHostAddress& to);
  void stopStreaming();
  void beginFrame();
  void sendThermal(int count);
  void sendVisibleFrame();
  bool send(const char* data, int length, quint16 port);

  SimCameraConfig config_;
  SimPacer& pacer_;
  QUdpSocket socket_;
  QString error_;
  SimScene scene_;
  ThermalDatagramWriter writer_;
  ThermalFrameHeader header_;
  SimCounters counters_;

  bool silent_ = false;
  bool lightOn_ = false;
  bool compensation_ = false;
  float gain_ = 1.0f;
  float rawOffset_ = 0.0f;
  float referenceDegrees_ = 30.0f;
  float offsetDegrees_ = 0.0f;
  int rangeCode_ = 0;
  bool highRange_ = false;
  int alignX_ = 0;
  int alignY_ = 0;
  int alignDelta_ = 0;
  int aliveDigit_ = 0;

  QHash<QByteArray, int> commandCounts_;
  QList<QByteArray> commandLog_;

  bool streaming_ = false;
  QHostAddress peer_;
  qint64 periodNs_;
  qint64 frameStartNs_ = 0;
  qint64 nextFrameNs_ = 0;
  std::uint64_t frameIndex_ = 0;
  const unsigned char* framePixels_ = nullptr;
  int sentInFrame_ = 0;
  quint16 visibleId_ = 0;
  std::array<char, 3000> receive_{};
  std::array<char, 8 + 1420> chunk_{};
};
