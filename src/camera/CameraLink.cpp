#include "camera/CameraLink.h"

#include <QTimer>
#include <algorithm>
#include <cstring>

#include "camera/CameraSockets.h"
#include "platform/TextNumber.h"

namespace {

// The control socket's teardown may be reached from inside its own
// notification, so the object itself goes on the next event-loop turn.
void dispose(CUdpClientCtl*& socket) {
  if (!socket) return;
  socket->detach();
  socket->close();
  socket->deleteLater();
  socket = nullptr;
}

struct TimedCommand {
  const char* text;
  int length;
};

// "QC00M02" goes out as exactly seven bytes, without a terminating zero.
constexpr TimedCommand kConnectSequence[] = {
    {"RI", 4}, {"QC00M05I", 8}, {"QC00M02", 7}, {"QC00M15I", 8}, {"S", 4},
};
constexpr int kConnectStepMs = 5;

}  // namespace

CameraLink::CameraLink(CameraEventSink* owner, std::mutex* cameraLock, int cameraIndex)
    : owner_(owner), lock_(cameraLock), cameraIndex_(cameraIndex) {
  if (!lock_) {
    ownLock_ = std::make_unique<std::mutex>();
    lock_ = ownLock_.get();
  }
}

CameraLink::~CameraLink() { Stop(); }

// The buffers a geometry needs, made or dropped outside the camera lock and
// swapped in or out under it.
struct CameraLink::Buffers {
  ZeroedVector<uint8_t> assembly, work, workImage8, image8, lineFlags;
  ZeroedBytes visibleAssembly, visibleOutput;
  ZeroedVector<int32_t> workRawMap, rawMap;
  ZeroedVector<float> temperatureMap;
};

void CameraLink::swapBuffers(Buffers& b) {
  assembly_.swap(b.assembly);
  work_.swap(b.work);
  workImage8_.swap(b.workImage8);
  image8_.swap(b.image8);
  lineFlags_.swap(b.lineFlags);
  visibleAssembly_.swap(b.visibleAssembly);
  visibleOutput_.swap(b.visibleOutput);
  workRawMap_.swap(b.workRawMap);
  rawMap_.swap(b.rawMap);
  temperatureMap_.swap(b.temperatureMap);
  lineFlagsSet_ = 0;
  queued_.clear();
  spare_.clear();
  frameStartSeen_ = false;
  visibleOutputBytes_ = 0;
  visibleImageNumber_ = 0;
  visibleReady_ = 0;
}

void CameraLink::Initialize(int width, int height) {
  // The receive thread writes, and the worker of an earlier call reads, the
  // buffers about to be replaced.
  holdDeliveries();
  worker_.stop();
  freeBuffers();

  if (width == 80 && height == 60) {
    geometry_ = Geometry::Small80;
    slots_ = 60;
  } else if (width == 160 && height == 120) {
    geometry_ = Geometry::Medium160;
    slots_ = 240;
  } else {
    geometry_ = Geometry::Wide384;
    width = 384;
    height = 288;
    slots_ = 288;
  }
  width_ = width;
  height_ = height;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  const size_t frameBytes = pixels * 2 + 500;
  Buffers b;
  b.assembly.resize(frameBytes);
  b.work.resize(frameBytes);
  b.workRawMap.resize(pixels);
  b.workImage8.resize(pixels);
  b.rawMap.resize(pixels);
  b.image8.resize(pixels);
  b.temperatureMap.resize(pixels);
  b.lineFlags.resize(static_cast<size_t>(slots_));
  {
    std::lock_guard<std::mutex> guard(*lock_);
    swapBuffers(b);
    // Positions of the earlier geometry would index past a smaller map.
    results_ = FrameResults{};
  }
  workResults_ = FrameResults{};
  worker_.start("cam " + std::to_string(cameraIndex_) + " frames", [this] { FrameThreadProc(); });
  initialized_ = true;
  resumeDeliveries();
}

void CameraLink::holdDeliveries() {
  if (data_) data_->detach();
  if (visible_) visible_->detach();
}

void CameraLink::resumeDeliveries() {
  if (data_) data_->attach();
  if (visible_) visible_->attach();
}

void CameraLink::freeBuffers() {
  Buffers old;
  std::lock_guard<std::mutex> guard(*lock_);
  initialized_ = false;
  swapBuffers(old);
}

void CameraLink::FrameThreadProc() {
  // Each queued frame gets one pass, and a wake-up whose frame an earlier
  // pass already took gets none. Bounded: a frame that completes during
  // these passes wakes the worker again.
  for (int pass = 0; pass <= kQueuedFrames; ++pass) {
    {
      std::lock_guard<std::mutex> guard(*lock_);
      if (queued_.empty()) return;
    }
    ProcessFrame();
  }
}

void CameraLink::Stop() {
  Disconnect();
  if (initialized_ || worker_.running()) {
    worker_.stop();
    freeBuffers();
  }
}

QHostAddress CameraLink::bindAddress() const {
  const QString configured = qEnvironmentVariable("YRALUMET_LINK_BIND").trimmed();
  if (!configured.isEmpty()) {
    QHostAddress address(configured);
    if (!address.isNull()) return address;
  }
  return QHostAddress(QHostAddress::AnyIPv4);
}

bool CameraLink::Connect(const QString& address, int port) {
  closeSockets();
  address_ = address;
  cameraAddress_ = QHostAddress(address);
  port_ = port;
  controlPort_ = port + 10000;
  ++connectGeneration_;
  // All three ports must be real ones; a wrapped port would bind elsewhere.
  if (port < 1 || port > 65535 - 20000) return false;

  const QHostAddress local = bindAddress();
  auto data = std::make_unique<CUdpClient>(this);
  if (!data->bindLocal(local, port, cameraAddress_)) return false;
  // A 384x288 frame is 144 datagrams; the default buffer holds well under
  // half of one, so any pause of the reading thread dropped datagrams and
  // with them whole frames. The kernel caps this at net.core.rmem_max.
  data->setReceiveBufferBytes(kDataReceiveBufferBytes);
  data_ = std::move(data);
  data_->attach();
  auto visible = std::make_unique<CUdpClientSub>(this);
  if (!visible->bindLocal(local, port + 20000, cameraAddress_)) return false;
  visible_ = std::move(visible);
  visible_->attach();
  control_ = new CUdpClientCtl(this);
  if (!control_->bindLocal(local, port + 10000, cameraAddress_)) {
    // Without a bound control socket nothing may be sent.
    dispose(control_);
    return false;
  }
  connectStep(connectGeneration_, 0);
  return true;
}

void CameraLink::connectStep(unsigned generation, int step) {
  if (generation != connectGeneration_) return;
  const TimedCommand& command = kConnectSequence[step];
  sendText(command.text, static_cast<int>(std::strlen(command.text)), command.length);
  if (step + 1 < static_cast<int>(std::size(kConnectSequence))) {
    QTimer::singleShot(kConnectStepMs, &uiContext_,
                       [this, generation, step] { connectStep(generation, step + 1); });
  }
}

void CameraLink::closeSockets() {
  // Each waits for a delivery in progress on the receive thread, then closes.
  data_.reset();
  visible_.reset();
  dispose(control_);
}

void CameraLink::Disconnect() {
  ++connectGeneration_;
  data_.reset();
  visible_.reset();
  if (control_) {
    SendCommand(kLightOff);
    SendCommand(kEnd);
    dispose(control_);
  }
}

bool CameraLink::acceptsSender(const QHostAddress& sender) const {
  return !cameraAddress_.isNull() &&
         sender.isEqual(cameraAddress_, QHostAddress::TolerantConversion);
}

void CameraLink::sendText(const char* text, int textLength, int datagramLength) {
  if (!control_) return;
  QByteArray datagram(datagramLength, '\0');
  std::memcpy(datagram.data(), text, static_cast<size_t>(std::min(textLength, datagramLength)));
  control_->writeDatagram(datagram, cameraAddress_, static_cast<quint16>(controlPort_));
}

void CameraLink::SendCommand(int code) {
  static constexpr const char* kTexts[] = {"S", "E", "A", "N", nullptr, "RI", "LN", "LF"};
  if (code < 0 || code >= static_cast<int>(std::size(kTexts)) || !kTexts[code]) return;
  sendText(kTexts[code], static_cast<int>(std::strlen(kTexts[code])), 4);
}

void CameraLink::SendVisibleSettings(const QByteArray& text) {
  const QByteArray command = "RO" + text;
  sendText(command.constData(), static_cast<int>(command.size()), 20);
}

void CameraLink::QueryLightState() { sendText("QC00C04I", 8, 8); }

void CameraLink::SendTemperatureOffset(float degrees) {
  const QByteArray command = "QC00M05Of" + textnum::fixed(degrees, 1).toLatin1();
  sendText(command.constData(), static_cast<int>(command.size()), 16);
}

void CameraLink::raise(int code, int value) {
  if (owner_) owner_->OnCameraEvent(code, value);
}

void CameraLink::SelectCalibration(int compensation) {
  std::lock_guard<std::mutex> guard(*lock_);
  radiometry::selectCalibration(params_, compensation);
}

void CameraLink::SetEmissivityTransmission(float emissivity, float transmission) {
  std::lock_guard<std::mutex> guard(*lock_);
  params_.emissivity = radiometry::usableFraction(emissivity);
  params_.transmission = radiometry::usableFraction(transmission);
  radiometry::computeTerms(params_);
}

void CameraLink::SetManualRange(float lowTemperature, float highTemperature, bool on) {
  // Below absolute zero there is no count, and far above what any camera
  // measures both limits would stop at the same int limit (an image all
  // white): the range is held between the two.
  lowTemperature = std::clamp(lowTemperature, kManualLowest, kManualHighest);
  highTemperature = std::clamp(highTemperature, kManualLowest, kManualHighest);
  std::lock_guard<std::mutex> guard(*lock_);
  const RadiometricParams& p = params_;
  manual_ = on;
  const bool wide = geometry_ == Geometry::Wide384;
  manualLowRaw_ = radiometry::manualRangeRaw(p, lowTemperature, wide);
  manualHighRaw_ = radiometry::manualRangeRaw(p, highTemperature, wide);
}

void CameraLink::ComputeTemperatureMap() {
  std::lock_guard<std::mutex> guard(*lock_);
  ComputeTemperatureMapLocked();
}

void CameraLink::ComputeTemperatureMapLocked() {
  if (!initialized_) return;
  ComputeTemperatureMapFast(params_, temperatureTable_, rawMap_.data(), temperatureMap_.data(),
                            width_, height_);
}

FrameResults CameraLink::copyResults() const {
  std::lock_guard<std::mutex> guard(*lock_);
  return results_;
}

std::vector<uint8_t> CameraLink::copyImage8() const {
  std::lock_guard<std::mutex> guard(*lock_);
  return std::vector<uint8_t>(image8_.begin(), image8_.end());
}

std::vector<int32_t> CameraLink::copyRawMap() const {
  std::lock_guard<std::mutex> guard(*lock_);
  return std::vector<int32_t>(rawMap_.begin(), rawMap_.end());
}

bool CameraLink::copyVisibleImage(std::vector<uint8_t>& out) const {
  std::lock_guard<std::mutex> guard(*lock_);
  if (!visibleReady_ || visibleOutputBytes_ <= 0) return false;
  out.assign(visibleOutput_.begin(), visibleOutput_.begin() + visibleOutputBytes_);
  return true;
}
