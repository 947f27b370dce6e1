/*
 * Holds the table conversion of raw counts to temperatures against radiometry::convertRaw, the
 * formula it replaces, and demands the same float bits. Small builders make parameter sets, and
 * compareWithFormula runs one set through both paths and returns a text that is empty when they
 * agree. The tests then cover whole frames, the hold counter, the rebuilding of the table,
 * degenerate parameters and several threads at once. Both paths write the high-range flag into the
 * parameters they are given, so the tests pass copies wherever the original is still needed. The
 * AVX2 switch is static and has to be put back after use.
 */
#include "camera/TemperatureTable.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using radiometry::Use;

RadiometricParams standardSet() {
  RadiometricParams p;
  radiometry::selectCalibration(p, 0);
  return p;
}

RadiometricParams compensatedSet(float reference, float sensor) {
  RadiometricParams p;
  p.compensation = 1;
  radiometry::selectCalibration(p, 1);
  p.referenceTemperature = reference;
  p.sensorTemperature = sensor;
  return p;
}

// Every 16-bit count, then a few values beyond it on both sides.
std::vector<int32_t> everyRawValue() {
  // The list ends up with 65543 values, which is no multiple of four or eight, so a vector loop
  // also has a remainder to deal with.
  std::vector<int32_t> raw;
  for (int32_t v = 0; v <= 65535; ++v) raw.push_back(v);
  for (int32_t v : {-70000, -5000, -4097, -1, 65536, 70000, 1000000}) raw.push_back(v);
  return raw;
}

// Converts `raw` through the table and through the formula and describes the
// first few values whose bits differ, or a NaN on either side. Empty when the
// two agree everywhere, the high-range flag included.
std::string compareWithFormula(const RadiometricParams& params, bool wide384,
                               const std::vector<int32_t>& raw) {
  // Each path gets its own copy because both update highRange. The slow copy goes through the
  // whole loop, so its flag ends as the last value left it, which is what the table must report
  // too.
  RadiometricParams fast = params;
  RadiometricParams slow = params;
  TemperatureTable table;
  std::vector<float> map(raw.size());
  table.convert(fast, wide384, raw.data(), map.data(), raw.size());

  std::ostringstream faults;
  int shown = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const float want = radiometry::convertRaw(slow, raw[i], wide384, Use::TemperatureMap);
    // Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal.
    const bool same = std::bit_cast<uint32_t>(want) == std::bit_cast<uint32_t>(map[i]);
    // The counter moves only on a faulty value, thanks to the short circuit, so the text stops
    // growing after five lines even if the whole table is wrong. A NaN is a fault even when the
    // formula gives the same one.
    if ((!same || std::isnan(map[i])) && shown++ < 5) {
      faults << "raw " << raw[i] << ": table " << map[i] << ", formula " << want << "\n";
    }
  }
  if (fast.highRange != slow.highRange) faults << "high-range flag differs\n";
  return faults.str();
}

struct Case {
  const char* name;
  RadiometricParams params;
  bool wide384;
};

RadiometricParams withOffset(RadiometricParams p, float offset) {
  p.temperatureOffset = offset;
  return p;
}

RadiometricParams withGain(RadiometricParams p, float gain, float rawOffset) {
  p.gain = gain;
  p.rawOffset = rawOffset;
  return p;
}

RadiometricParams withSurroundings(RadiometricParams p, float emissivity, float transmission) {
  p.emissivity = emissivity;
  p.transmission = transmission;
  // The terms are derived from emissivity and transmission. Without this call the set would carry
  // the new values but still convert with the old terms.
  radiometry::computeTerms(p);
  return p;
}

}  // namespace

TEST(TemperatureTable, EveryRawValueMatchesTheFormulaBitForBit) {
  // The sensor temperatures lie on and just outside 0 and 60, where the drift correction starts
  // and stops, and a reference of 0 turns it off as well. The gain of 3 is there to push the index
  // beyond the end of the table.
  const Case cases[] = {
      {"standard", standardSet(), false},
      {"standard, other surroundings", withSurroundings(standardSet(), 0.75f, 0.9f), false},
      {"standard, offset 1.5", withOffset(standardSet(), 1.5f), false},
      {"standard, offset -2.25", withOffset(standardSet(), -2.25f), false},
      {"compensated, reference 0 (no drift)", compensatedSet(0.0f, 30.0f), false},
      {"compensated, sensor 61 (no drift)", compensatedSet(30.0f, 61.0f), false},
      {"compensated, sensor -0.5 (no drift)", compensatedSet(30.0f, -0.5f), false},
      {"compensated, sensor 0", compensatedSet(30.0f, 0.0f), false},
      {"compensated, sensor 12.5", compensatedSet(30.0f, 12.5f), false},
      {"compensated, sensor 30", compensatedSet(30.0f, 30.0f), false},
      {"compensated, sensor 41.3", compensatedSet(31.7f, 41.3f), false},
      {"compensated, sensor 60", compensatedSet(30.0f, 60.0f), false},
      {"compensated, gain and raw offset", withGain(compensatedSet(29.4f, 33.9f), 1.037f, -55.0f),
       false},
      {"compensated, drift past the table", withGain(compensatedSet(30.0f, 20.0f), 3.0f, 0.0f),
       false},
      {"compensated, offset 1.5", withOffset(compensatedSet(30.0f, 25.0f), 1.5f), false},
      {"high range, other surroundings", withSurroundings(standardSet(), 0.5f, 0.98f), false},
      {"384x288", standardSet(), true},
      {"384x288, offset 1.5", withOffset(standardSet(), 1.5f), true},
      {"384x288, compensated with drift", compensatedSet(30.0f, 18.0f), true},
      {"384x288, compensated, offset -0.7", withOffset(compensatedSet(0.0f, 18.0f), -0.7f), true},
  };
  const std::vector<int32_t> raw = everyRawValue();
  for (bool avx2 : {true, false}) {
    SCOPED_TRACE(avx2 ? "eight-wide where available" : "four-wide");
    // Without AVX2 on the machine both rounds may take the four-wide path, which is why the trace
    // says "where available".
    TemperatureTable::allowAvx2(avx2);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(compareWithFormula(c.params, c.wide384, raw), "");
    }
  }
  // The setting outlives this test. A failed EXPECT does not return early, so this line is still
  // reached.
  TemperatureTable::allowAvx2(true);
}

TEST(TemperatureTable, MapOfAFrameMatchesTheFormulaAndKeepsTheLastRange) {
  // A 160x120 frame whose last pixel lies in the high range, then one whose
  // last pixel lies in the low range.
  RadiometricParams p = compensatedSet(30.0f, 22.0f);
  std::vector<int32_t> raw(160 * 120);
  // Gives counts from 2000 to 21999, so one frame has pixels on both sides of the 18000 used
  // below.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = int32_t(2000 + (i * 37) % 20000);
  raw.back() = 30000;
  TemperatureTable table;
  std::vector<float> map(raw.size(), 0.0f);
  for (int32_t last : {30000, 4000}) {
    SCOPED_TRACE(last);
    raw.back() = last;
    // Starts the flag at the opposite of the expected value, so the check at the end passes only
    // if the conversion really wrote it.
    p.highRange = last > 18000 ? 0 : 1;
    ComputeTemperatureMapFast(p, table, raw.data(), map.data(), 160, 120);
    // A copy, because convertRaw updates the flag and p must keep what the fast path left.
    RadiometricParams q = p;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(map[i]), std::bit_cast<uint32_t>(radiometry::convertRaw(
                                                     q, raw[i], false, Use::TemperatureMap)))
          << "pixel " << i;
    }
    EXPECT_EQ(p.highRange, last > 18000 ? 1 : 0);
  }
}

TEST(TemperatureTable, FrameOf384x288UsesTheWideRule) {
  RadiometricParams p = withOffset(standardSet(), 1.5f);
  std::vector<int32_t> raw(384 * 288, 253);
  raw[1] = 259;
  std::vector<float> map(raw.size());
  TemperatureTable table;
  ComputeTemperatureMapFast(p, table, raw.data(), map.data(), 384, 288);
  // 253 and 259 give the same result: the tenths are dropped to leave 25, and then the offset of
  // 1.5 is added.
  EXPECT_EQ(map[0], 26.5f);
  EXPECT_EQ(map[1], 26.5f);
  // The same counts in a frame of another size go through the Planck form.
  ComputeTemperatureMapFast(p, table, raw.data(), map.data(), 160, 120);
  EXPECT_EQ(map[0], radiometry::convertRaw(p, 253, false, Use::TemperatureMap));
}

TEST(TemperatureTable, HoldCounterLeavesMapAndFlagAlone) {
  RadiometricParams p = standardSet();
  p.holdCounter = 3;
  // A count of 4000 would clear this flag if it were converted, as the second half shows, so a 1
  // that survives proves the frame was skipped.
  p.highRange = 1;
  const std::vector<int32_t> raw(80 * 60, 4000);
  std::vector<float> map(raw.size(), 123.0f);
  TemperatureTable table;
  ComputeTemperatureMapFast(p, table, raw.data(), map.data(), 80, 60);
  EXPECT_EQ(map, std::vector<float>(raw.size(), 123.0f));
  EXPECT_EQ(p.highRange, 1);

  // Same map, table and counts; only the counter changes, so it alone held the conversion back.
  p.holdCounter = 0;
  ComputeTemperatureMapFast(p, table, raw.data(), map.data(), 80, 60);
  EXPECT_NEAR(map[0], 34.81f, 0.005f);
  EXPECT_EQ(p.highRange, 0);
}

TEST(TemperatureTable, RebuildsOnlyWhenAParameterOfTheTableChanges) {
  RadiometricParams p = compensatedSet(30.0f, 25.0f);
  TemperatureTable table;
  // prepare() returns true when it had to build the table and false when the present one still
  // fits.
  EXPECT_TRUE(table.prepare(p, false));
  EXPECT_FALSE(table.prepare(p, false));

  // Per-frame and per-camera drift inputs move only the index.
  const std::vector<int32_t> raw = everyRawValue();
  for (float sensor : {10.0f, 35.5f, 59.0f}) {
    SCOPED_TRACE(sensor);
    RadiometricParams q = p;
    q.sensorTemperature = sensor;
    q.gain = 1.01f;
    q.rawOffset = 7.0f;
    q.referenceTemperature = 31.0f;
    // None of the four values changed above belongs to the table's key, yet the converted value
    // must still follow them.
    EXPECT_FALSE(table.prepare(q, false));
    std::vector<float> map(raw.size());
    table.convert(q, false, raw.data(), map.data(), raw.size());
    RadiometricParams r = q;
    EXPECT_EQ(map[5000], radiometry::convertRaw(r, 5000, false, Use::TemperatureMap));
  }

  struct Change {
    const char* name;
    // The lambdas capture nothing, so they convert to a plain function pointer.
    void (*apply)(RadiometricParams&);
  } changes[] = {
      {"emissivity", [](RadiometricParams& q) { q = withSurroundings(q, 0.9f, q.transmission); }},
      {"transmission", [](RadiometricParams& q) { q = withSurroundings(q, q.emissivity, 0.8f); }},
      {"calibration set", [](RadiometricParams& q) { radiometry::selectCalibration(q, 0); }},
      {"compensation flag", [](RadiometricParams& q) { q.compensation = 0; }},
      {"temperature offset", [](RadiometricParams& q) { q.temperatureOffset = 0.5f; }},
      {"F", [](RadiometricParams& q) { q.F = 1.25f; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    RadiometricParams q = p;
    c.apply(q);
    const unsigned before = table.rebuildCount();
    std::vector<float> map(raw.size());
    table.convert(q, false, raw.data(), map.data(), raw.size());
    // convert() prepares the table itself, so one call after one change must add exactly one
    // rebuild.
    EXPECT_EQ(table.rebuildCount(), before + 1);
    RadiometricParams r = q;
    EXPECT_EQ(map[4000], radiometry::convertRaw(r, 4000, false, Use::TemperatureMap));
    // Goes back to the table of p, so that the next change differs from it in that one respect
    // only.
    table.prepare(p, false);
  }
  const unsigned before = table.rebuildCount();
  // The width rule is part of the key too: equal parameters still need a new table.
  EXPECT_TRUE(table.prepare(p, true));
  EXPECT_EQ(table.rebuildCount(), before + 1);
}

TEST(TemperatureTable, NoNaNEvenWithDegenerateParameters) {
  // Emissivity 0 makes the terms infinite; F negative leaves most of the
  // Planck form without a logarithm. Both must still read as numbers.
  RadiometricParams zeroEmissivity = withSurroundings(standardSet(), 0.0f, 0.98f);
  RadiometricParams negativeF = standardSet();
  negativeF.F = -3.0f;
  const std::vector<int32_t> raw = everyRawValue();
  for (RadiometricParams p : {zeroEmissivity, negativeF, compensatedSet(30.0f, 0.0f)}) {
    TemperatureTable table;
    std::vector<float> map(raw.size());
    table.convert(p, false, raw.data(), map.data(), raw.size());
    // Stops at the first NaN and names its raw count, before the full comparison adds its own
    // text.
    for (std::size_t i = 0; i < map.size(); ++i) ASSERT_FALSE(std::isnan(map[i])) << raw[i];
    EXPECT_EQ(compareWithFormula(p, false, raw), "");
  }
}

// Cameras linked together ask for their tables at the same moment, on their
// own workers, some with equal parameters (one shared table) and some not.
// Each must get the table of its own parameters, also when the other
// parameter set is being built at the same time.
TEST(TemperatureTableSharing, WorkersAskingAtOnceEachGetTheirOwnParameters) {
  const std::vector<int32_t> raw = everyRawValue();
  // The sets differ only in emissivity, by 0.01, and no other test here uses them, so no earlier
  // test can have left their tables ready.
  const RadiometricParams sets[] = {withSurroundings(standardSet(), 0.71f, 0.93f),
                                    withSurroundings(standardSet(), 0.72f, 0.93f)};
  constexpr int kWorkers = 8;
  // Sized before the threads start, so each worker writes only its own element and needs no lock.
  std::vector<std::string> faults(kWorkers);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    // w is captured by value because the loop variable moves on while the thread runs. Even and
    // odd workers take different sets, four threads to each.
    workers.emplace_back(
        [&, w] { faults[static_cast<size_t>(w)] = compareWithFormula(sets[w % 2], false, raw); });
  }
  // All workers must be finished before the results are read below.
  for (auto& t : workers) t.join();
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(faults[static_cast<size_t>(w)], "") << "worker " << w;
}
