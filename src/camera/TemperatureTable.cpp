#include "camera/TemperatureTable.h"

#include <bit>

namespace {

constexpr uint32_t kLowCount = uint32_t(TemperatureTable::kLowMax - TemperatureTable::kLowMin + 1);
constexpr uint32_t kHighCount = uint32_t(TemperatureTable::kHighMax - TemperatureTable::kHighMin + 1);

// The low-range steps of convertRaw after the drift, for a value that may lie
// above the range limit once drifted (convertRaw decides the range on the raw
// count, so it cannot be asked for those).
float lowRangeTemperature(const RadiometricParams& p, int v, bool wide384) {
  float t;
  if (wide384) {
    t = static_cast<float>(v / 10);
  } else {
    t = RawToTemperature(static_cast<float>(v), p.reflectedTerm, p.atmosphericTerm, p.R, p.B, p.F,
                         p.O, p.transmission, p.emissivity, 0);
  }
  if (p.compensation && !wide384) t = t - 100.0f;
  return t + p.temperatureOffset;
}

// The per-frame part of the conversion: whether the drift applies and its
// terms, computed as convertRaw computes them.
struct Drift {
  bool on;
  float gain;
  float rawOffset;
  float shift;
};

Drift driftOf(const RadiometricParams& p) {
  const bool on = p.compensation && p.referenceTemperature != 0.0f &&
                  p.sensorTemperature >= 0.0f && p.sensorTemperature <= 60.0f;
  return {on, p.gain, p.rawOffset, (p.referenceTemperature - p.sensorTemperature) * 36.7f};
}

// Index into the table, or kLowCount + kHighCount when the value lies outside.
// Unsigned arithmetic makes one comparison reject both sides.
template <bool kDrift>
inline uint32_t tableIndex(int32_t raw, const Drift& d) {
  if (raw <= radiometry::kLowRangeMaxRaw) {
    int32_t v = raw;
    if constexpr (kDrift) {
      const int scaled = static_cast<int>(static_cast<float>(raw) * d.gain + d.rawOffset);
      v = static_cast<int>(static_cast<float>(scaled) + d.shift);
    }
    const uint32_t i = uint32_t(v) - uint32_t(TemperatureTable::kLowMin);
    return i < kLowCount ? i : kLowCount + kHighCount;
  }
  const uint32_t i = uint32_t(raw) - uint32_t(TemperatureTable::kHighMin);
  return i < kHighCount ? kLowCount + i : kLowCount + kHighCount;
}

template <bool kDrift>
void convertAll(RadiometricParams& p, const float* table, bool wide384, const Drift& d,
                const int32_t* raw, float* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t index = tableIndex<kDrift>(raw[i], d);
    if (index < kLowCount + kHighCount) [[likely]] {
      out[i] = table[index];
    } else {
      out[i] = radiometry::convertRaw(p, raw[i], wide384, radiometry::Use::TemperatureMap);
    }
  }
}

}  // namespace

TemperatureTable::Key TemperatureTable::keyOf(const RadiometricParams& p, bool wide384) {
  Key k;
  k.R = p.R;
  k.B = p.B;
  k.O = p.O;
  k.compensation = p.compensation;
  k.F = std::bit_cast<uint32_t>(p.F);
  k.reflectedTerm = std::bit_cast<uint32_t>(p.reflectedTerm);
  k.atmosphericTerm = std::bit_cast<uint32_t>(p.atmosphericTerm);
  k.emissivity = std::bit_cast<uint32_t>(p.emissivity);
  k.transmission = std::bit_cast<uint32_t>(p.transmission);
  k.temperatureOffset = std::bit_cast<uint32_t>(p.temperatureOffset);
  k.wide384 = wide384;
  return k;
}

bool TemperatureTable::prepare(const RadiometricParams& p, bool wide384) {
  const Key k = keyOf(p, wide384);
  if (built_ && k == key_) return false;
  rebuild(p, wide384);
  key_ = k;
  built_ = true;
  ++rebuilds_;
  return true;
}

void TemperatureTable::rebuild(const RadiometricParams& p, bool wide384) {
  values_.resize(kLowCount + kHighCount);
  float* low = values_.data();
  for (uint32_t i = 0; i < kLowCount; ++i) {
    low[i] = lowRangeTemperature(p, kLowMin + int(i), wide384);
  }
  // The high range is never drifted: convertRaw itself gives the entries. It
  // writes the high-range flag, so it works on a copy.
  RadiometricParams q = p;
  float* high = low + kLowCount;
  for (uint32_t i = 0; i < kHighCount; ++i) {
    high[i] = radiometry::convertRaw(q, kHighMin + int(i), wide384, radiometry::Use::TemperatureMap);
  }
}

void TemperatureTable::convert(RadiometricParams& p, bool wide384, const int32_t* raw, float* out,
                               std::size_t count) {
  if (count == 0) return;
  prepare(p, wide384);
  const Drift d = driftOf(p);
  const float* table = values_.data();
  if (d.on) {
    convertAll<true>(p, table, wide384, d, raw, out, count);
  } else {
    convertAll<false>(p, table, wide384, d, raw, out, count);
  }
  p.highRange = raw[count - 1] <= radiometry::kLowRangeMaxRaw ? 0 : 1;
}

void ComputeTemperatureMapFast(RadiometricParams& p, TemperatureTable& table,
                               const int32_t* rawMap, float* map, int width, int height) {
  if (p.holdCounter > 0) return;
  if (width <= 0 || height <= 0) return;
  table.convert(p, width == 384 && height == 288, rawMap, map,
                std::size_t(width) * std::size_t(height));
}
