// Thermal line and visible chunk assembly (the camera receive thread).
#include <algorithm>
#include <cstring>

#include "camera/CameraLink.h"

namespace {

// Rebuilds thermal frames and visible images from camera datagrams. Thermal rows go straight to
// their place in assembly_, in whatever order they arrive. Each slot is flagged once, and when the
// flag count reaches slots_ the buffer is queued and the worker woken. Visible chunks are instead
// appended one after another, tracked by chunkFlags_, and copied to the output buffer once the set
// is full. The assembly state is touched without the camera lock, which is taken for what other
// threads share: parameters, queue and published image.
constexpr int kRecordBytes = 164;
constexpr int kRecordPixelBytes = 160;
constexpr int kWideRowBytes = 768;
constexpr int kWideFirstRowAt = 12;
constexpr int kWideSecondRowAt = 784;
constexpr int kHoldFrames = 30;
constexpr int kChunkHeaderBytes = 8;
constexpr int kChunkDataBytes = 1420;
constexpr int kChunkFrameBytes = 1500;

// Completed visible images of all links, numbering each one.
std::atomic<uint64_t> g_visibleImageCount{0};

// Bytes past the datagram's end read as zero.
inline int byteAt(const uint8_t* data, int length, int i) { return i < length ? data[i] : 0; }
inline int word(const uint8_t* data, int length, int i) {
  return (byteAt(data, length, i) << 8) | byteAt(data, length, i + 1);
}

// Copies up to `count` bytes from position `from` of the datagram; what the
// datagram does not hold reads as zero.
void copyBounded(uint8_t* to, const uint8_t* data, int length, int from, int count) {
  // A start past the datagram's end clamps to 0. With length 1000, from 784 and count 768, 216
  // bytes are copied and 552 zeroed.
  const int available = std::clamp(length - from, 0, count);
  if (available > 0) std::memcpy(to, data + from, static_cast<size_t>(available));
  if (available < count) std::memset(to + available, 0, static_cast<size_t>(count - available));
}

}  // namespace

void CameraLink::AssembleThermalLines(const uint8_t* data, int length) {
  if (length < 1 || !initialized_) return;
  if (geometry_ == Geometry::Wide384)
    assembleWideRows(data, length);
  else
    assembleRecordLines(data, length);
}

void CameraLink::assembleRecordLines(const uint8_t* data, int length) {
  const int segment = static_cast<int8_t>(data[0]);
  const int line = static_cast<int8_t>(byteAt(data, length, 1));
  const bool medium = geometry_ == Geometry::Medium160;
  const int firstSlot = medium ? line + 60 * segment : line;
  if (medium ? (segment == 0 && line == 0) : line == 0) frameStart(data, length, medium);

  const int records = length / kRecordBytes;
  for (int k = 0; k < records; ++k) {
    const int slot = firstSlot + k;
    // Segment and line are signed bytes from the datagram, so the slot can be negative or too
    // large; this check keeps the copy inside assembly_.
    if (slot < 0 || slot >= slots_) continue;
    std::memcpy(assembly_.data() + static_cast<size_t>(slot) * kRecordPixelBytes,
                data + k * kRecordBytes + 4, kRecordPixelBytes);
    setLineFlag(slot);
  }
  if (lineFlagsSet_ == slots_) completeFrame();
}

void CameraLink::assembleWideRows(const uint8_t* data, int length) {
  const int k = byteAt(data, length, 6);
  const int last = byteAt(data, length, 7);
  if (k == last) {
    clearLineFlags();
    frameStartSeen_ = true;
  }
  // k counts down as rows go down the image: 144 gives rows 0 and 1, 1 gives rows 286 and 287, and
  // 0 falls outside and is skipped.
  const int firstRow = 288 - 2 * k;
  const int at[2] = {kWideFirstRowAt, kWideSecondRowAt};
  for (int i = 0; i < 2; ++i) {
    const int row = firstRow + i;
    if (row < 0 || row >= slots_) continue;
    copyBounded(assembly_.data() + static_cast<size_t>(row) * kWideRowBytes, data, length, at[i],
                kWideRowBytes);
    setLineFlag(row);
  }
  if (lineFlagsSet_ == slots_) completeFrame();
}

void CameraLink::frameStart(const uint8_t* data, int length, bool flameRule) {
  // Must come before frameStartSeen_ is set: it uses the old value to count a lost frame, then
  // resets it.
  clearLineFlags();
  frameStartSeen_ = true;
  const int marker = byteAt(data, length, 167);
  std::lock_guard<std::mutex> guard(*lock_);
  // Hundredths of a degree with an offset: bytes 0x74 0x7A make 29818, which gives 25.0.
  params_.sensorTemperature = static_cast<float>(word(data, length, 2) - 27318) / 100.0f;
  if (flameRule) {
    const int level = word(data, length, 330);
    if (level >= 10) {
      flame_ = FlameInput{};
    } else if (level >= 3) {
      // The fourth such frame in a row raises an unlatched flame, since a lower level zeroes the
      // counter until then.
      if (++flame_.counter > 3) {
        flame_.flame = 1;
        flame_.latch = 1;
        flame_.counter = 0;
      }
    } else if (flame_.latch) {
      // Once latched, the same counter times the release: from zero, the eleventh low frame clears
      // everything.
      if (++flame_.counter > 10) flame_ = FlameInput{};
    } else {
      flame_.flame = 0;
      flame_.counter = 0;
    }
  }
  if (marker == 1) {
    // Restarts the countdown, which then drops by one per frame start without the marker.
    if (params_.compensation) params_.holdCounter = kHoldFrames;
  } else if (params_.holdCounter > 0) {
    --params_.holdCounter;
  }
}

void CameraLink::setLineFlag(int slot) {
  // A repeated datagram rewrites its pixels but is not counted twice, so lineFlagsSet_ equals the
  // number of distinct slots filled.
  if (!lineFlags_[static_cast<size_t>(slot)]) {
    lineFlags_[static_cast<size_t>(slot)] = 1;
    ++lineFlagsSet_;
  }
}

void CameraLink::clearLineFlags() {
  // Flags are cleared on completion, so any flag still set here belongs to a
  // frame that never completed; it counts as lost only when its start came.
  // Flags without a start are late or repeated datagrams of a frame that
  // completed already.
  if (lineFlagsSet_ > 0 && frameStartSeen_) counters_.framesDroppedIncomplete++;
  frameStartSeen_ = false;
  std::fill(lineFlags_.begin(), lineFlags_.end(), 0);
  lineFlagsSet_ = 0;
}

void CameraLink::completeFrame() {
  std::fill(lineFlags_.begin(), lineFlags_.end(), 0);
  lineFlagsSet_ = 0;
  frameStartSeen_ = false;
  {
    std::lock_guard<std::mutex> guard(*lock_);
    ZeroedVector<uint8_t> next;
    if (queued_.size() >= static_cast<size_t>(kQueuedFrames)) {
      // The worker is that far behind: the oldest frame waiting gives way.
      next = std::move(queued_.front().pixels);
      queued_.pop_front();
      counters_.framesSuperseded++;
    } else if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    } else {
      next.resize(assembly_.size());
    }
    // The hold counter is stored with the frame because later frame starts may change it before
    // the worker gets here. A recycled replacement buffer keeps old pixels, which is harmless as
    // every slot is rewritten before completion.
    queued_.push_back({std::move(assembly_), params_.holdCounter});
    assembly_ = std::move(next);
  }
  counters_.framesCompleted++;
  if (owner_) owner_->OnFrameAlive();
  worker_.wake();
}

void CameraLink::ReceiveVisible(const uint8_t* data, int length) {
  // Any visible datagram withdraws the previous image, so copyVisibleImage succeeds only between a
  // completion and the next datagram.
  visibleReady_ = 0;
  AssembleVisibleChunks(data, length);
}

void CameraLink::clearChunkFlags() { chunkFlags_.fill(0); }

void CameraLink::AssembleVisibleChunks(const uint8_t* data, int length) {
  if (length <= 12 || !initialized_) return;
  const int last = data[7];
  const int index = data[6];
  const int id = (data[4] << 8) | data[5];
  // Bounds the chunkFlags_ index and also the final copy: at most 100 chunks of 1500 bytes, well
  // within the 720000-byte buffers.
  if (index >= kVisibleChunkSlots || last >= kVisibleChunkSlots) return;
  const int frameBytes = (last + 1) * kChunkFrameBytes;
  const auto chunksBeforeLastSet = [&] {
    return std::all_of(chunkFlags_.begin(), chunkFlags_.begin() + last,
                       [](uint8_t f) { return f != 0; });
  };

  visibleLast_ = last;
  visibleIndex_ = index;
  visibleFrameId_ = id;
  if (!visibleSeen_) {
    visiblePreviousId_ = id;
    visibleSeen_ = true;
  } else if (id != visiblePreviousId_) {
    visiblePreviousId_ = id;
    if (!chunksBeforeLastSet()) {
      clearChunkFlags();
      visibleOffset_ = 0;
    }
  }
  if (index == last) {
    clearChunkFlags();
    visibleOffset_ = 0;
    visibleExpected_ = last;
  }
  // Chunks are expected from last down to 0, for example 2, 1, 0. Any other index drops the flags
  // gathered so far, though this chunk's own flag is still set below.
  if (index == visibleExpected_)
    --visibleExpected_;
  else
    clearChunkFlags();

  if (visibleOffset_ + kChunkDataBytes > kVisibleBufferBytes) return;
  if (visibleAssembly_.empty()) {
    // Only cameras with a visible sensor send chunks: their two large
    // buffers are made at the first chunk, not for every link.
    visibleAssembly_.resize(kVisibleBufferBytes);
    // Allocated before the lock is taken, and declared before the guard so that the swapped-out
    // buffer is freed after the lock is released.
    decltype(visibleOutput_) output(kVisibleBufferBytes);
    std::lock_guard<std::mutex> guard(*lock_);
    visibleOutput_.swap(output);
  }
  copyBounded(visibleAssembly_.data() + visibleOffset_, data, length, kChunkHeaderBytes,
              kChunkDataBytes);
  visibleOffset_ += kChunkDataBytes;
  chunkFlags_[static_cast<size_t>(index)] = 1;

  // The last chunk's own flag is not tested; with last 0 the range is empty and a single chunk
  // completes the image.
  if (chunksBeforeLastSet()) {
    {
      std::lock_guard<std::mutex> guard(*lock_);
      std::memcpy(visibleOutput_.data(), visibleAssembly_.data(), static_cast<size_t>(frameBytes));
      // Size, number and ready flag change under the same lock as the bytes, so a reader holding
      // it sees one consistent image.
      visibleOutputBytes_ = frameBytes;
      visibleImageNumber_ = ++g_visibleImageCount;
      visibleReady_ = 1;
    }
    clearChunkFlags();
    visibleOffset_ = 0;
    counters_.visibleImagesCompleted++;
  }
}
