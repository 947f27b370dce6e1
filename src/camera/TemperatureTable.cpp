#include "camera/TemperatureTable.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <future>
#include <mutex>
#include <utility>

#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Layout: the low form over v' from kLowMin to kLowMax, then the high form
// over the raw count from kHighMin to kHighMax.
constexpr int32_t kLimit = radiometry::kLowRangeMaxRaw;
constexpr uint32_t kLowCount = uint32_t(TemperatureTable::kLowMax - TemperatureTable::kLowMin + 1);
constexpr uint32_t kHighCount =
    uint32_t(TemperatureTable::kHighMax - TemperatureTable::kHighMin + 1);
constexpr uint32_t kCount = kLowCount + kHighCount;
// Without drift the index is the raw count less kLowMin, plus this much in
// the high range.
constexpr int32_t kHighSkip = TemperatureTable::kLowMax - kLimit;
static_assert(TemperatureTable::kHighMin == kLimit + 1);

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
  const bool on = p.compensation && p.referenceTemperature != 0.0f && p.sensorTemperature >= 0.0f &&
                  p.sensorTemperature <= 60.0f;
  return {on, p.gain, p.rawOffset, (p.referenceTemperature - p.sensorTemperature) * 36.7f};
}

// Index into the table, or kCount when the value lies outside.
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
    return i < kLowCount ? i : kCount;
  }
  const uint32_t i = uint32_t(raw) - uint32_t(TemperatureTable::kHighMin);
  return i < kHighCount ? kLowCount + i : kCount;
}

template <bool kDrift>
inline void convertOne(RadiometricParams& p, const float* table, bool wide384, const Drift& d,
                       int32_t raw, float* out) {
  const uint32_t index = tableIndex<kDrift>(raw, d);
  if (index < kCount) [[likely]] {
    *out = table[index];
  } else {
    *out = radiometry::convertRaw(p, raw, wide384, radiometry::Use::TemperatureMap);
  }
}

#if defined(__SSE2__) && defined(__x86_64__)
// Four pixels at a time. The vector conversions and arithmetic round exactly
// as the scalar ones do (round to nearest into float, truncation back to int,
// separate multiply and add), so the drift lands on the same v' bit for bit.
// Returns false, writing nothing, when one of the four lies outside the table.
template <bool kDrift>
[[gnu::always_inline]] inline bool lookUp4(const float* table, const Drift& d, const int32_t* raw,
                                           float* out) {
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw));
  const __m128i high = _mm_cmpgt_epi32(r, _mm_set1_epi32(kLimit));
  __m128i i = _mm_add_epi32(_mm_sub_epi32(r, _mm_set1_epi32(TemperatureTable::kLowMin)),
                            _mm_and_si128(high, _mm_set1_epi32(kHighSkip)));
  __m128i limit = _mm_set1_epi32(kCount);
  if constexpr (kDrift) {
    const __m128 scaled =
        _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(d.gain)), _mm_set1_ps(d.rawOffset));
    const __m128i v = _mm_cvttps_epi32(
        _mm_add_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(scaled)), _mm_set1_ps(d.shift)));
    const __m128i lowIndex = _mm_sub_epi32(v, _mm_set1_epi32(TemperatureTable::kLowMin));
    i = _mm_or_si128(_mm_and_si128(high, i), _mm_andnot_si128(high, lowIndex));
    limit =
        _mm_or_si128(_mm_and_si128(high, limit), _mm_andnot_si128(high, _mm_set1_epi32(kLowCount)));
  }
  const __m128i inside =
      _mm_andnot_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), _mm_cmplt_epi32(i, limit));
  if (_mm_movemask_ps(_mm_castsi128_ps(inside)) != 0xF) return false;
  // Indices out through two general registers.
  const uint64_t i01 = uint64_t(_mm_cvtsi128_si64(i));
  const uint64_t i23 = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i, i)));
  if constexpr (kDrift) {
    // The drift keeps the vector units busy: plain stores are cheaper here.
    out[0] = table[uint32_t(i01)];
    out[1] = table[i01 >> 32];
    out[2] = table[uint32_t(i23)];
    out[3] = table[i23 >> 32];
  } else {
    // Values back in one vector: one store for the four.
    const __m128 v01 =
        _mm_unpacklo_ps(_mm_load_ss(table + uint32_t(i01)), _mm_load_ss(table + (i01 >> 32)));
    const __m128 v23 =
        _mm_unpacklo_ps(_mm_load_ss(table + uint32_t(i23)), _mm_load_ss(table + (i23 >> 32)));
    _mm_storeu_ps(out, _mm_movelh_ps(v01, v23));
  }
  return true;
}

// With drift, eight pixels at a time where the processor has AVX2: the
// conversions are what limits the drift, and these do twice as many at once.
// The same steps as lookUp4<true>. Returns the number of pixels done.
[[gnu::target("avx2")]] std::size_t lookUpDriftAvx2(RadiometricParams& p, const float* table,
                                                    bool wide384, const Drift& d,
                                                    const int32_t* raw, float* out,
                                                    std::size_t count) {
  std::size_t n = 0;
  for (; n + 8 <= count; n += 8) {
    const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(raw + n));
    const __m256i high = _mm256_cmpgt_epi32(r, _mm256_set1_epi32(kLimit));
    __m256i i = _mm256_add_epi32(_mm256_sub_epi32(r, _mm256_set1_epi32(TemperatureTable::kLowMin)),
                                 _mm256_and_si256(high, _mm256_set1_epi32(kHighSkip)));
    const __m256 scaled = _mm256_add_ps(
        _mm256_mul_ps(_mm256_cvtepi32_ps(r), _mm256_set1_ps(d.gain)), _mm256_set1_ps(d.rawOffset));
    const __m256i v = _mm256_cvttps_epi32(
        _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(scaled)), _mm256_set1_ps(d.shift)));
    i = _mm256_blendv_epi8(_mm256_sub_epi32(v, _mm256_set1_epi32(TemperatureTable::kLowMin)), i,
                           high);
    const __m256i limit =
        _mm256_blendv_epi8(_mm256_set1_epi32(kLowCount), _mm256_set1_epi32(kCount), high);
    const __m256i inside = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i),
                                               _mm256_cmpgt_epi32(limit, i));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(inside)) == 0xFF) [[likely]] {
      const __m128i lo = _mm256_castsi256_si128(i);
      const __m128i hi = _mm256_extracti128_si256(i, 1);
      const uint64_t i01 = uint64_t(_mm_cvtsi128_si64(lo));
      const uint64_t i23 = uint64_t(_mm_extract_epi64(lo, 1));
      const uint64_t i45 = uint64_t(_mm_cvtsi128_si64(hi));
      const uint64_t i67 = uint64_t(_mm_extract_epi64(hi, 1));
      float* o = out + n;
      o[0] = table[uint32_t(i01)];
      o[1] = table[i01 >> 32];
      o[2] = table[uint32_t(i23)];
      o[3] = table[i23 >> 32];
      o[4] = table[uint32_t(i45)];
      o[5] = table[i45 >> 32];
      o[6] = table[uint32_t(i67)];
      o[7] = table[i67 >> 32];
    } else {
      for (std::size_t k = n; k < n + 8; ++k)
        convertOne<true>(p, table, wide384, d, raw[k], out + k);
    }
  }
  return n;
}

std::atomic<bool> avx2Allowed{true};

bool useAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && avx2Allowed.load(std::memory_order_relaxed);
}
#endif

template <bool kDrift>
void convertAll(RadiometricParams& p, const float* table, bool wide384, const Drift& d,
                const int32_t* raw, float* out, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  if (kDrift && useAvx2()) i = lookUpDriftAvx2(p, table, wide384, d, raw, out, count);
  for (; i + 4 <= count; i += 4) {
    if (!lookUp4<kDrift>(table, d, raw + i, out + i)) [[unlikely]] {
      for (std::size_t k = i; k < i + 4; ++k) {
        convertOne<kDrift>(p, table, wide384, d, raw[k], out + k);
      }
    }
  }
#endif
  for (; i < count; ++i) convertOne<kDrift>(p, table, wide384, d, raw[i], out + i);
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
  values_ = sharedValues(k, p, wide384);
  key_ = k;
  built_ = true;
  ++rebuilds_;
  return true;
}

TemperatureTable::Values TemperatureTable::sharedValues(const Key& key,
                                                       const RadiometricParams& p, bool wide384) {
  // A few parameter sets are in use at a time; the oldest goes first.
  constexpr size_t kMaxTables = 16;
  static std::mutex lock;
  static std::vector<std::pair<Key, std::shared_future<Values>>> tables;  // newest last

  std::promise<Values> promise;
  std::shared_future<Values> pending;
  {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = std::find_if(tables.begin(), tables.end(),
                                 [&](const auto& entry) { return entry.first == key; });
    if (it != tables.end()) {
      pending = it->second;
      std::rotate(it, it + 1, tables.end());
    } else {
      if (tables.size() >= kMaxTables) tables.erase(tables.begin());
      tables.emplace_back(key, promise.get_future().share());
    }
  }
  if (pending.valid()) return pending.get();

  try {
    Values values = std::make_shared<const std::vector<float>>(build(p, wide384));
    promise.set_value(values);
    return values;
  } catch (...) {
    // Whoever waits gets the failure; the next request tries again.
    {
      std::lock_guard<std::mutex> hold(lock);
      std::erase_if(tables, [&](const auto& entry) { return entry.first == key; });
    }
    promise.set_exception(std::current_exception());
    throw;
  }
}

std::vector<float> TemperatureTable::build(const RadiometricParams& p, bool wide384) {
  std::vector<float> values(kCount);
  float* low = values.data();
  for (uint32_t i = 0; i < kLowCount; ++i) {
    low[i] = lowRangeTemperature(p, kLowMin + int(i), wide384);
  }
  // The high range is never drifted: convertRaw itself gives the entries. It
  // writes the high-range flag, so it works on a copy.
  RadiometricParams q = p;
  float* high = low + kLowCount;
  for (uint32_t i = 0; i < kHighCount; ++i) {
    high[i] =
        radiometry::convertRaw(q, kHighMin + int(i), wide384, radiometry::Use::TemperatureMap);
  }
  return values;
}

void TemperatureTable::convert(RadiometricParams& p, bool wide384, const int32_t* raw, float* out,
                               std::size_t count) {
  if (count == 0) return;
  prepare(p, wide384);
  const Drift d = driftOf(p);
  const float* table = values_->data();
  if (d.on) {
    convertAll<true>(p, table, wide384, d, raw, out, count);
  } else {
    convertAll<false>(p, table, wide384, d, raw, out, count);
  }
  p.highRange = raw[count - 1] <= radiometry::kLowRangeMaxRaw ? 0 : 1;
}

void TemperatureTable::allowAvx2(bool allowed) {
#if defined(__SSE2__) && defined(__x86_64__)
  avx2Allowed.store(allowed, std::memory_order_relaxed);
#else
  (void)allowed;
#endif
}

void ComputeTemperatureMapFast(RadiometricParams& p, TemperatureTable& table, const int32_t* rawMap,
                               float* map, int width, int height) {
  if (p.holdCounter > 0) return;
  if (width <= 0 || height <= 0) return;
  table.convert(p, width == 384 && height == 288, rawMap, map,
                std::size_t(width) * std::size_t(height));
}
