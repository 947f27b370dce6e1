#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "camera/CallocAllocator.h"
#include "camera/CameraEvent.h"
#include "camera/Radiometry.h"
#include "camera/RoiSetting.h"
#include "camera/TemperatureTable.h"
#include "platform/WorkerThread.h"

class CUdpClient;
class CUdpClientCtl;
class CUdpClientSub;

// Results of the last processed thermal frame (read under the camera lock).
struct FrameResults {
  float maxTemperature = 0.0f;
  float minTemperature = 0.0f;
  int maxRaw = 0;  // after widening to the 200-count span
  int minRaw = 0;
  int64_t meanRaw = 0;
  int maxX = -1, maxY = -1;  // -1 until first found, never reset afterwards
  int minX = -1, minY = -1;
};

// Where the camera places its visible image over the thermal one.
struct VisibleAlignment {
  int xOffset = 0;
  int yOffset = 0;
  int sizeDelta = 0;
};

// Flame input carried by 160x120 streams.
struct FlameInput {
  int flame = 0;
  int latch = 0;
  int counter = 0;
};

// Per-link diagnostics; atomics because the grid overlay and the load
// benchmark read them while the receive thread, the UI thread and the frame
// worker write them.
struct LinkCounters {
  std::atomic<int> framesSinceKeepAlive{0};  // 0 to 17, frame worker
  std::atomic<int> keepAliveCount{0};        // 0 to 60000, one per "A" pair requested
  std::atomic<int> aliveReplyCount{0};       // 0 to 60000, one per "A" reply
  std::atomic<int> lastAliveDigit{0};
  std::atomic<uint64_t> framesCompleted{0};
  std::atomic<uint64_t> framesDroppedIncomplete{0};  // a new frame started first
  std::atomic<uint64_t> framesProcessed{0};          // passes of the frame worker
  // A completed frame dropped unprocessed: its frame worker was more
  // frames behind than the link queues.
  std::atomic<uint64_t> framesSuperseded{0};
  std::atomic<uint64_t> foreignDatagrams{0};  // sender was not the camera
  std::atomic<uint64_t> visibleImagesCompleted{0};
  std::atomic<int> largestDrain{0};  // most datagrams one socket handled in one turn
};

// The protocol object of one camera: three UDP sockets (P data, P + 10000
// replies and commands, P + 20000 visible image), thermal and visible
// assembly, reply decoding, radiometric parameters, ROI table, and a frame
// worker that turns each complete frame into a raw map, an automatic-gain
// image and the frame's extremes.
//
// Threads: the data and visible sockets are read, and their frames and images
// assembled, on the camera receive thread (DatagramReceiveThread), which
// wakes the frame worker for each complete frame. Replies, commands and the
// lifecycle run on the user-interface thread (the one that made the link).
// The frame worker only computes; its keep-alive sends are handed to the UI
// thread. Data shared between them is guarded by the camera lock, which is
// shared with the owning processing unit and held only for a copy, one
// publish or one pass. The assembly state (the frame being assembled, its
// line flags, the visible assembly) is the receive thread's while the
// sockets are attached; the UI thread touches it only with them detached.
//
// Accessors returning references or pointers into the link must be used with
// lock() held; the copy* accessors take the lock themselves.
class CameraLink {
 public:
  static constexpr int kVisibleBufferBytes = 720000;
  static constexpr int kVisibleChunkSlots = 100;
  // Receive buffer asked for on the data socket: room for a few frames of
  // the largest sensor while the receive thread serves the other cameras.
  static constexpr int kDataReceiveBufferBytes = 1 << 20;
  // Complete thermal frames that wait for the frame worker; one more that
  // completes while it waits for none of them drops the oldest.
  static constexpr int kQueuedFrames = 4;

  // `owner` receives camera events (may be null). `cameraLock` is the
  // processing unit's per-camera lock; when null the link owns one.
  // `cameraIndex` only names the worker thread.
  explicit CameraLink(CameraEventSink* owner = nullptr, std::mutex* cameraLock = nullptr,
                      int cameraIndex = -1);
  ~CameraLink();
  CameraLink(const CameraLink&) = delete;
  CameraLink& operator=(const CameraLink&) = delete;

  // Geometry 80x60, 160x120 or 384x288 (any other pair is taken as 384x288).
  // Stops the worker of an earlier call before freeing its buffers, and holds
  // the deliveries of a connected link while it swaps them. UI thread, while
  // no unit worker is using the link.
  void Initialize(int width, int height);
  // Binds the three sockets and starts the command sequence ("RI", then
  // "QC00M05I", "QC00M02", "QC00M15I", "S" at 5 ms steps, never blocking).
  // False when the port is out of range (P < 1 or P + 20000 > 65535) or a
  // socket cannot be bound.
  //
  // The sockets bind to all local IPv4 addresses. YRALUMET_LINK_BIND set to
  // an address (e.g. 127.0.0.1) binds them to that address instead, so that a
  // stand-in camera on another loopback address can use the same port numbers
  // on one host.
  bool Connect(const QString& address, int port);
  // Sends "LF" and "E" and closes the sockets; no delivery into the link runs
  // once it returns.
  void Disconnect();
  // Disconnect, stop and join the frame worker, free the buffers.
  void Stop();

  // Commands (nothing without a control socket).
  enum Command {
    kStart = 0,
    kEnd = 1,
    kAlive = 2,
    kShutter = 3,
    kReadAlignment = 5,
    kLightOn = 6,
    kLightOff = 7
  };
  void SendCommand(int code);
  void SendVisibleSettings(const QByteArray& text);  // "RO" + "%d,%d,%d"
  void QueryLightState();
  void SendTemperatureOffset(float degrees);  // "QC00M05O" + "f%.1f"

  // Receive paths, bounded by `length`, which the sockets cap: replies on the
  // UI thread, thermal and visible datagrams on the receive thread (or on any
  // one thread while the link has no sockets).
  void ParseReply(const uint8_t* data, int length);
  void AssembleThermalLines(const uint8_t* data, int length);
  void AssembleVisibleChunks(const uint8_t* data, int length);
  // What the visible socket does with each datagram: clear ready, assemble.
  void ReceiveVisible(const uint8_t* data, int length);
  // Datagrams from anyone but the camera are counted and dropped.
  bool acceptsSender(const QHostAddress& sender) const;
  void countForeignDatagram() { counters_.foreignDatagrams++; }
  // One socket's turn handled this many datagrams (receive and UI threads).
  void countDrain(int datagrams) {
    int largest = counters_.largestDrain.load();
    while (datagrams > largest &&
           !counters_.largestDrain.compare_exchange_weak(largest, datagrams)) {
    }
  }

  // Radiometry (these take the lock themselves).
  void SelectCalibration(int compensation);
  void SetEmissivityTransmission(float emissivity, float transmission);
  // Degrees C a manual range may span: below absolute zero there is no count,
  // and far above what any camera measures both limits stop at one count.
  static constexpr float kManualLowest = -273.0f;
  static constexpr float kManualHighest = 10000.0f;
  void SetManualRange(float lowTemperature, float highTemperature, bool on);
  // Unit worker: raw map to temperature map, one pass under the lock;
  // nothing while the hold counter runs.
  void ComputeTemperatureMap();
  // The same with lock() already held (the unit worker holds it for its pass).
  void ComputeTemperatureMapLocked();
  // A mirror camera's link takes the source link's newest frame: results,
  // compensation and range flags, the two terms, alignment, raw map, 8-bit
  // image and the visible JPEG with its ready flag. Both links' locks must be
  // held. A source of another frame size (or either link not initialised)
  // copies nothing and returns false.
  bool MirrorFrom(const CameraLink& source);

  // One pass of the frame worker; safe to call directly (passes never overlap).
  void ProcessFrame();

  // State.
  bool initialized() const { return initialized_.load(); }
  bool connected() const { return control_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  const QString& address() const { return address_; }
  int port() const { return port_; }
  int controlPort() const { return controlPort_; }
  std::mutex& lock() { return *lock_; }
  LinkCounters& counters() { return counters_; }
  const LinkCounters& counters() const { return counters_; }
  bool visibleReady() const { return visibleReady_.load() != 0; }

  // Under lock().
  RadiometricParams& params() { return params_; }
  std::array<RoiSetting, kRoiSlots>& rois() { return rois_; }
  VisibleAlignment& alignment() { return alignment_; }
  const FrameResults& results() const { return results_; }
  const FlameInput& flameInput() const { return flame_; }
  bool manualRange() const { return manual_; }
  int manualLowRaw() const { return manualLowRaw_; }
  int manualHighRaw() const { return manualHighRaw_; }
  const int32_t* rawMap() const { return rawMap_.data(); }
  const uint8_t* image8() const { return image8_.data(); }
  const float* temperatureMap() const { return temperatureMap_.data(); }
  float* temperatureMap() { return temperatureMap_.data(); }
  const uint8_t* visibleOutput() const { return visibleOutput_.data(); }
  int visibleOutputBytes() const { return visibleOutputBytes_; }
  // Which completed image the output buffer holds: numbers are unique in the
  // process (a new link never repeats one), 0 while there is none. A mirror
  // takes its source's number with the image.
  uint64_t visibleImageNumber() const { return visibleImageNumber_; }

  // Copies under the lock.
  FrameResults copyResults() const;
  std::vector<uint8_t> copyImage8() const;
  std::vector<int32_t> copyRawMap() const;
  // The last complete JPEG stream area while the ready flag is 1; false (and
  // `out` untouched) otherwise.
  bool copyVisibleImage(std::vector<uint8_t>& out) const;

 private:
  enum class Geometry { Small80, Medium160, Wide384 };
  struct Buffers;

  // The frame worker's body for one wake-up (the wait and the run flag are
  // the WorkerThread's).
  void FrameThreadProc();
  void swapBuffers(Buffers& b);

  void raise(int code, int value);
  void sendText(const char* text, int textLength, int datagramLength);
  void connectStep(unsigned generation, int step);
  void closeSockets();
  void holdDeliveries();
  void resumeDeliveries();
  void freeBuffers();
  QHostAddress bindAddress() const;

  void assembleRecordLines(const uint8_t* data, int length);
  void assembleWideRows(const uint8_t* data, int length);
  void frameStart(const uint8_t* data, int length, bool flameRule);
  void setLineFlag(int slot);
  void clearLineFlags();
  void completeFrame();
  void clearChunkFlags();

  // Owned by the UI thread; delivers the timed steps and the worker's
  // hand-offs, and takes them along when the link goes.
  QObject uiContext_;
  CameraEventSink* owner_;
  std::unique_ptr<std::mutex> ownLock_;
  std::mutex* lock_;
  int cameraIndex_;

  std::atomic<bool> initialized_{false};
  std::array<RoiSetting, kRoiSlots> rois_{};

  QString address_;
  QHostAddress cameraAddress_;
  int port_ = 0;
  int controlPort_ = 0;
  std::unique_ptr<CUdpClient> data_;
  std::unique_ptr<CUdpClientSub> visible_;
  CUdpClientCtl* control_ = nullptr;
  unsigned connectGeneration_ = 0;

  Geometry geometry_ = Geometry::Wide384;
  int width_ = 0;
  int height_ = 0;
  int slots_ = 0;

  // Thermal frame: assembly_ is filled by the receive thread alone; a complete
  // frame joins queued_ under the lock, and the worker takes the oldest as its
  // work_, so no pass ever reads a frame that datagrams are overwriting. The
  // queue rides out a worker that runs late, or a receive thread catching up
  // after a stall, which completes several frames of one camera at once:
  // each still gets its pass. Only a worker more than kQueuedFrames behind
  // loses the oldest. Buffers go round through spare_, so a link allocates
  // at most kQueuedFrames more in its life.
  struct QueuedFrame {
    ZeroedVector<uint8_t> pixels;
    int holdCounter = 0;
  };
  ZeroedVector<uint8_t> assembly_;
  std::deque<QueuedFrame> queued_;
  std::vector<ZeroedVector<uint8_t>> spare_;
  ZeroedVector<uint8_t> lineFlags_;
  int lineFlagsSet_ = 0;
  bool frameStartSeen_ = false;  // the frame being assembled began with its start

  // Frame worker state (worker thread only, except at publish).
  std::mutex passMutex_;
  ZeroedVector<uint8_t> work_;  // the frame of the last pass
  int workHoldCounter_ = 0;
  ZeroedVector<int32_t> workRawMap_;
  ZeroedVector<uint8_t> workImage8_;
  FrameResults workResults_;

  // Published results (lock).
  ZeroedVector<int32_t> rawMap_;
  ZeroedVector<uint8_t> image8_;
  ZeroedVector<float> temperatureMap_;
  TemperatureTable temperatureTable_;  // rebuilt only when the conversion changes
  FrameResults results_;

  RadiometricParams params_;
  FlameInput flame_;
  bool manual_ = false;
  int manualLowRaw_ = 0;
  int manualHighRaw_ = 0;

  // Visible image: the assembly buffer belongs to the receive thread; the output
  // buffer is written only at completion, under the lock. Both come as
  // untouched zero pages: a camera without a visible sensor never pays for
  // their 1.4 MB.
  ZeroedBytes visibleAssembly_;
  ZeroedBytes visibleOutput_;
  int visibleOutputBytes_ = 0;
  uint64_t visibleImageNumber_ = 0;
  int visibleOffset_ = 0;
  int visibleLast_ = 0;
  int visibleExpected_ = 0;
  int visibleIndex_ = 0;
  int visibleFrameId_ = 0;
  int visiblePreviousId_ = 0;
  bool visibleSeen_ = false;
  std::array<uint8_t, kVisibleChunkSlots> chunkFlags_{};
  std::atomic<int> visibleReady_{0};

  VisibleAlignment alignment_;
  LinkCounters counters_;
  WorkerThread worker_;
};
