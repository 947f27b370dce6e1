/*
 * Plays a thermal camera over UDP with a single socket that takes commands and sends replies,
 * thermal datagrams and visible chunks. Commands arrive through readyRead, are counted and logged,
 * and then change the state that later replies and frames report. "S" registers the camera with
 * the pacer, whose pace() calls then start frames and send the datagrams that have fallen due; "E"
 * takes it off again. Frame timing rests on nextFrameNs_, frameStartNs_ and sentInFrame_, which
 * have to be reset together whenever the stream starts or resumes.
 */
#include "camsim/SimCamera.h"

#include "camsim/SimPacer.h"
#include "camsim/SimReplies.h"
#include "camsim/VisibleClip.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kControlPortOffset = 10000;
constexpr int kVisiblePortOffset = 20000;
constexpr int kChunkDataBytes = 1420;
constexpr int kChunkHeaderBytes = 8;
// Loopback receivers drop what their buffer cannot hold; a larger send buffer
// keeps a 384x288 frame's burst from failing on our side first.
constexpr int kSendBufferBytes = 1 << 20;

// Leading decimal digits with sign; anything else gives 0.
int leadingInt(const QByteArray& text) {
  const QByteArray digits = text.trimmed();
  int end = 0;
  if (end < digits.size() && (digits[end] == '-' || digits[end] == '+')) ++end;
  while (end < digits.size() && digits[end] >= '0' && digits[end] <= '9') ++end;
  // Without digits, or with a number too large for int, toInt() fails and the result is 0. "-3.5"
  // gives -3.
  bool ok = false;
  const int value = digits.left(end).toInt(&ok);
  return ok ? value : 0;
}

}  // namespace

// A counter added to the struct has to be added here too, or totals leave it out.
SimCounters& SimCounters::operator+=(const SimCounters& o) {
  framesSent += o.framesSent;
  thermalDatagramsSent += o.thermalDatagramsSent;
  visibleFramesSent += o.visibleFramesSent;
  visibleDatagramsSent += o.visibleDatagramsSent;
  sendFailures += o.sendFailures;
  framesSkipped += o.framesSkipped;
  commandsReceived += o.commandsReceived;
  repliesSent += o.repliesSent;
  return *this;
}

// The floor of 0.1 frames per second keeps a zero or negative rate from giving a useless period;
// the longest is 10 s. At 15 frames per second the period is 66,666,666 ns.
SimCamera::SimCamera(const SimCameraConfig& config, SimPacer& pacer, QObject* parent)
    : QObject(parent),
      config_(config),
      pacer_(pacer),
      scene_(config.type),
      writer_(config.type),
      periodNs_(static_cast<qint64>(1e9 / std::max(0.1, config.framesPerSecond))) {
  connect(&socket_, &QUdpSocket::readyRead, this, &SimCamera::readCommands);
}

// The pacer must outlive the camera, and its remove() is also called for a camera that is not
// streaming.
SimCamera::~SimCamera() { pacer_.remove(this); }

bool SimCamera::start() {
  // The highest usable port is 45535, since port + 20000 must still fit in 16 bits. The text set
  // here takes precedence in errorString(); after a failed bind it stays empty and the socket's
  // own text shows.
  if (config_.port == 0 || config_.port > 65535 - kVisiblePortOffset) {
    error_ = QStringLiteral("port %1 leaves no room for port + %2")
                 .arg(config_.port)
                 .arg(kVisiblePortOffset);
    return false;
  }
  if (!socket_.bind(config_.address, static_cast<quint16>(config_.port + kControlPortOffset)))
    return false;
  // This comes after bind() because Qt ignores the option while the socket has no descriptor.
  socket_.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
  return true;
}

void SimCamera::setSilent(bool silent) {
  if (silent_ && !silent) {
    // Resume with a fresh frame: the quiet time is not a backlog to catch up on.
    framePixels_ = nullptr;
    nextFrameNs_ = pacer_.nowNs();
  }
  silent_ = silent;
}

void SimCamera::setFlameLevel(int level) {
  header_.flameLevel = static_cast<std::uint16_t>(std::clamp(level, 0, 0xFFFF));
}

void SimCamera::setSensorTemperature(float degrees) {
  // The header goes into each datagram as it is written, so a change shows from the next datagram
  // on, even within a frame.
  header_.sensorHundredths = ThermalDatagramWriter::sensorHundredths(degrees);
}

// These values only feed the "QC00M16I" reply; the frames do not use them.
void SimCamera::setCompensationValues(float gain, float rawOffset, float referenceDegrees) {
  gain_ = gain;
  rawOffset_ = rawOffset;
  referenceDegrees_ = referenceDegrees;
}

void SimCamera::setRange(int rangeCode, bool highRange) {
  rangeCode_ = rangeCode;
  highRange_ = highRange;
}

void SimCamera::setAlignment(int x, int y, int sizeDelta) {
  alignX_ = x;
  alignY_ = y;
  alignDelta_ = sizeDelta;
}

void SimCamera::clearCommands() {
  commandCounts_.clear();
  commandLog_.clear();
}

void SimCamera::readCommands() {
  // Read until nothing is pending: Qt does not signal readyRead again while an earlier datagram
  // waits unread.
  while (socket_.hasPendingDatagrams()) {
    QHostAddress sender;
    quint16 senderPort = 0;
    const qint64 length = socket_.readDatagram(
        receive_.data(), static_cast<qint64>(receive_.size()), &sender, &senderPort);
    if (length < 0) break;
    // The text ends at the first zero byte, or at the datagram's length when there is none, so a
    // zero-padded "RI" still matches "RI".
    const auto textLength =
        static_cast<qsizetype>(::strnlen(receive_.data(), static_cast<std::size_t>(length)));
    handleCommand(QByteArray(receive_.data(), textLength), sender, senderPort);
  }
}

void SimCamera::handleCommand(const QByteArray& text, const QHostAddress& sender,
                              quint16 senderPort) {
  ++counters_.commandsReceived;
  ++commandCounts_[text];
  if (commandLog_.size() >= kLogSize) commandLog_.removeFirst();
  commandLog_.append(text);
  // A directly connected slot runs before the reply is built, so what it sets, silence included,
  // already applies to this command.
  emit commandReceived(text);
  // Silence also keeps "S", "E" and the setting commands from taking effect.
  if (silent_) return;

  if (text == "RI") {
    reply(simreplies::alignment(alignX_, alignY_, alignDelta_), sender, senderPort);
  } else if (text == "QC00M05I") {
    reply(simreplies::temperatureOffset(offsetDegrees_), sender, senderPort);
  } else if (text.startsWith("QC00M05O")) {
    // "QC00M05O" + "f%.1f": the set-up window's new offset.
    const QByteArray value = text.mid(9);
    bool ok = false;
    const float degrees = value.toFloat(&ok);
    // "QC00M05Of-1.5" has its 'f' at index 8 and sets -1.5. Without the 'f' or a readable number
    // the old offset stays.
    if (text.size() > 9 && text[8] == 'f' && ok) offsetDegrees_ = degrees;
  } else if (text == "QC00M02") {
    reply(simreplies::range(rangeCode_, highRange_), sender, senderPort);
  } else if (text == "QC00M15I") {
    reply(simreplies::compensation(compensation_), sender, senderPort);
  } else if (text == "QC00M16I") {
    reply(simreplies::compensationValues(gain_, rawOffset_, referenceDegrees_), sender, senderPort);
  } else if (text == "QC00C04I") {
    reply(simreplies::lightState(lightOn_), sender, senderPort);
  } else if (text == "A") {
    reply(simreplies::alive(aliveDigit_), sender, senderPort);
    aliveDigit_ = (aliveDigit_ + 1) % 10;
  } else if (text == "S") {
    // Only the sender's address matters here; frames go to the configured ports, not to the port
    // the command came from.
    startStreaming(sender);
  } else if (text == "E") {
    stopStreaming();
  } else if (text == "LN") {
    lightOn_ = true;
  } else if (text == "LF") {
    lightOn_ = false;
  } else if (text.startsWith("RO")) {
    const QList<QByteArray> fields = text.mid(2).split(',');
    // "RO3,-2,1" sets 3, -2 and 1. Fewer than three fields change nothing, and further ones are
    // ignored.
    if (fields.size() >= 3)
      setAlignment(leadingInt(fields[0]), leadingInt(fields[1]), leadingInt(fields[2]));
  }
  // "N" (shutter) and anything unknown: counted, nothing else to do.
}

void SimCamera::reply(const QByteArray& bytes, const QHostAddress& to, quint16 port) {
  if (socket_.writeDatagram(bytes, to, port) == bytes.size()) {
    ++counters_.repliesSent;
  } else {
    ++counters_.sendFailures;
  }
}

void SimCamera::startStreaming(const QHostAddress& to) {
  peer_ = to;
  // A repeated "S" redirects the running stream to the new address without restarting the frame or
  // adding the camera to the pacer twice.
  if (streaming_) return;
  streaming_ = true;
  framePixels_ = nullptr;
  sentInFrame_ = 0;
  nextFrameNs_ = pacer_.nowNs();
  pacer_.add(this);
}

void SimCamera::stopStreaming() {
  streaming_ = false;
  framePixels_ = nullptr;
  pacer_.remove(this);
}

void SimCamera::pace(qint64 nowNs) {
  if (!streaming_ || silent_) return;
  const int total = writer_.datagramsPerFrame();
  if (nowNs >= nextFrameNs_) {
    // Send what is left of the old frame first, because beginFrame() replaces its pixels and
    // resets the count.
    if (framePixels_ != nullptr && sentInFrame_ < total) sendThermal(total - sentInFrame_);
    frameStartNs_ = nextFrameNs_;
    nextFrameNs_ += periodNs_;
    // With a period of 100, a slot at 1000 and a tick at 1350, the next slot becomes 1100. Slots
    // 1100, 1200 and 1300 count as skipped, and the following frame is due at 1450.
    if (nextFrameNs_ <= nowNs) {
      // Late ticks (a busy machine, a stopped debugger): start afresh rather than burst.
      counters_.framesSkipped += static_cast<quint64>((nowNs - nextFrameNs_) / periodNs_ + 1);
      frameStartNs_ = nowNs;
      nextFrameNs_ = nowNs + periodNs_;
    }
    beginFrame();
  }
  // Spread a frame's datagrams over the first half of its period, as a camera
  // reading out its sensor does, instead of one burst per frame.
  const qint64 spreadNs = std::max<qint64>(1, periodNs_ / 2);
  // The + 1 sends the first datagram at once. With 10 datagrams and a spread of 50, 6 are due
  // after 25 and all 10 from 45 on; the cap holds for the rest of the period.
  const qint64 due = std::min<qint64>(total, total * (nowNs - frameStartNs_) / spreadNs + 1);
  if (due > sentInFrame_) sendThermal(static_cast<int>(due - sentInFrame_));
}

void SimCamera::beginFrame() {
  framePixels_ = scene_.render(frameIndex_++);
  sentInFrame_ = 0;
  if (config_.dual) sendVisibleFrame();
}

bool SimCamera::send(const char* data, int length, quint16 port) {
  if (socket_.writeDatagram(data, length, peer_, port) == length) return true;
  ++counters_.sendFailures;
  return false;
}

void SimCamera::sendThermal(int count) {
  const int total = writer_.datagramsPerFrame();
  for (int i = 0; i < count && sentInFrame_ < total; ++i) {
    const char* datagram = writer_.write(sentInFrame_, framePixels_, header_);
    if (send(datagram, writer_.datagramBytes(), config_.port)) ++counters_.thermalDatagramsSent;
    // A refused datagram is not retried; the count moves on to keep the frame on schedule.
    ++sentInFrame_;
  }
  if (sentInFrame_ == total && count > 0) ++counters_.framesSent;
}

void SimCamera::sendVisibleFrame() {
  // beginFrame() has already advanced frameIndex_, so the first picture is clip frame 1 % kFrames.
  const std::vector<unsigned char>& jpeg =
      VisibleClip::shared().frame(static_cast<int>(frameIndex_ % VisibleClip::kFrames));
  const int size = static_cast<int>(jpeg.size());
  // Rounds up: 3000 bytes need three chunks, so last is 2. Index 2 carries bytes 0 to 1419 and
  // index 0 the final 160. An empty picture gives -1 and sends no chunk.
  const int last = (size + kChunkDataBytes - 1) / kChunkDataBytes - 1;
  const auto port = static_cast<quint16>(config_.port + kVisiblePortOffset);
  ++visibleId_;
  // Highest index first: it carries the start of the picture.
  for (int index = last; index >= 0; --index) {
    const int offset = (last - index) * kChunkDataBytes;
    const int bytes = std::min(kChunkDataBytes, size - offset);
    chunk_.fill(0);
    chunk_[4] = static_cast<char>(visibleId_ >> 8);
    chunk_[5] = static_cast<char>(visibleId_ & 0xFF);
    // Index and last index have one byte each, which limits a picture to 256 chunks, or 363,520
    // bytes.
    chunk_[6] = static_cast<char>(index);
    chunk_[7] = static_cast<char>(last);
    std::memcpy(chunk_.data() + kChunkHeaderBytes, jpeg.data() + offset,
                static_cast<std::size_t>(bytes));
    // Always the full length: a short last chunk could fall under the
    // receiver's minimum datagram size.
    if (send(chunk_.data(), static_cast<int>(chunk_.size()), port))
      ++counters_.visibleDatagramsSent;
  }
  ++counters_.visibleFramesSent;
}
