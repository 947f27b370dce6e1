#pragma once

// Datagram builders and an event recorder shared by the camera link tests.

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "camera/CameraLink.h"

namespace linktest {

using Datagram = std::vector<uint8_t>;
using PixelFn = std::function<int(int x, int y)>;

// Replies' events in order (UI thread); completed frames' events 10, which
// come from the receive thread, only counted.
struct RecordingSink : CameraEventSink {
  std::vector<std::pair<int, int>> events;
  std::atomic<int> framesAlive{0};
  void OnCameraEvent(int code, int value) override { events.emplace_back(code, value); }
  void OnFrameAlive() override { ++framesAlive; }
  int count(int code) const {
    int n = code == cameraevent::kAlive ? framesAlive.load() : 0;
    for (const auto& e : events) n += e.first == code;
    return n;
  }
};

// Header values that only the datagram starting a frame carries meaning in.
struct FrameHeader {
  int sensorRaw = 30318;  // 30.0 degrees
  int holdMarker = 0;
  int flameLevel = 0;
};

inline void putWord(Datagram& d, size_t at, int value) {
  d[at] = static_cast<uint8_t>((value >> 8) & 0xFF);
  d[at + 1] = static_cast<uint8_t>(value & 0xFF);
}

// One datagram of `count` 164-byte line records starting at `firstSlot` of an
// 80x60 (width 80) or 160x120 (width 160) frame.
inline Datagram recordDatagram(int width, int firstSlot, int count, const PixelFn& pixel,
                               const FrameHeader& header = {}) {
  Datagram d(static_cast<size_t>(count) * 164, 0);
  const bool medium = width == 160;
  d[0] = static_cast<uint8_t>(medium ? firstSlot / 60 : 0);
  d[1] = static_cast<uint8_t>(medium ? firstSlot % 60 : firstSlot);
  for (int k = 0; k < count; ++k) {
    const int slot = firstSlot + k;
    for (int p = 0; p < 80; ++p) {
      const int x = medium ? (slot % 2) * 80 + p : p;
      const int y = medium ? slot / 2 : slot;
      putWord(d, static_cast<size_t>(k) * 164 + 4 + static_cast<size_t>(p) * 2, pixel(x, y));
    }
  }
  putWord(d, 2, header.sensorRaw);
  if (count > 1) d[167] = static_cast<uint8_t>(header.holdMarker);
  if (count > 2) putWord(d, 330, header.flameLevel);
  return d;
}

// Datagrams carrying slots [from, to) of a record frame, 12 records each.
inline std::vector<Datagram> recordDatagrams(int width, int from, int to, const PixelFn& pixel,
                                             const FrameHeader& header = {}) {
  std::vector<Datagram> out;
  for (int s = from; s < to; s += 12)
    out.push_back(recordDatagram(width, s, std::min(12, to - s), pixel, header));
  return out;
}

// One 384x288 datagram: segment k of `last`, rows 288 - 2k and 289 - 2k.
inline Datagram wideDatagram(int k, int last, const PixelFn& pixel) {
  Datagram d(1552, 0);
  d[6] = static_cast<uint8_t>(k);
  d[7] = static_cast<uint8_t>(last);
  const size_t at[2] = {12, 784};
  for (int i = 0; i < 2; ++i) {
    const int row = 288 - 2 * k + i;
    for (int x = 0; x < 384; ++x)
      putWord(d, at[i] + static_cast<size_t>(x) * 2, row >= 0 && row < 288 ? pixel(x, row) : 0);
  }
  return d;
}

// Every datagram of one complete frame, in the order the camera sends them.
inline std::vector<Datagram> frameDatagrams(int width, const PixelFn& pixel,
                                            const FrameHeader& header = {}) {
  if (width == 384) {
    std::vector<Datagram> out;
    for (int k = 144; k >= 1; --k) out.push_back(wideDatagram(k, 144, pixel));
    return out;
  }
  return recordDatagrams(width, 0, width == 80 ? 60 : 240, pixel, header);
}

inline void feed(CameraLink& link, const std::vector<Datagram>& datagrams) {
  for (const Datagram& d : datagrams)
    link.AssembleThermalLines(d.data(), static_cast<int>(d.size()));
}

// One visible chunk: frame id, index, last index, 1420 data bytes.
inline Datagram visibleChunk(int id, int index, int last, const uint8_t* bytes, size_t n) {
  Datagram d(8 + 1420, 0);
  d[4] = static_cast<uint8_t>(id >> 8);
  d[5] = static_cast<uint8_t>(id & 0xFF);
  d[6] = static_cast<uint8_t>(index);
  d[7] = static_cast<uint8_t>(last);
  std::copy(bytes, bytes + std::min<size_t>(n, 1420), d.begin() + 8);
  return d;
}

}  // namespace linktest
