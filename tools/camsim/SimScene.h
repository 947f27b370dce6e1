#pragma once

#include "camsim/SimCameraType.h"

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <vector>

// What a simulated camera looks at: a uniform background, a hot spot that
// moves a little every frame, and a region held at a set temperature (drawn
// over the spot). Temperatures become raw counts that the link's standard
// conversion reads back as the same temperatures, so a test knows every pixel.
//
// Lives on the thread of its camera; not thread-safe.
class SimScene {
 public:
  explicit SimScene(SimCameraType type);

  SimCameraType type() const { return type_; }
  int width() const { return geometry_.width; }
  int height() const { return geometry_.height; }

  void setBackground(float degrees);
  float background() const { return background_; }

  // Pixels of `rect` (clipped to the frame) read `degrees`. An empty rect removes the region.
  void setRegion(const QRect& rect, float degrees);
  void clearRegion() { setRegion(QRect(), regionDegrees_); }
  QRect region() const { return region_; }
  float regionTemperature() const { return regionDegrees_; }

  void setHotSpot(bool on);
  void setHotSpotTemperature(float degrees);
  bool hotSpot() const { return hotSpotOn_; }
  float hotSpotTemperature() const { return hotSpotDegrees_; }
  int hotSpotRadius() const;
  QPoint hotSpotCentre(std::uint64_t frameIndex) const;

  // The raw count this camera type sends for `degrees`: the standard Planck
  // inverse (its low form up to 18000 counts, the fourth-power form above),
  // nudged by one count where that reads back closer; tenths of a degree for
  // 384x288 cameras, whose rule is raw / 10. Clamped to 16 bits, which caps
  // the fourth-power form near 380 degrees.
  static std::uint16_t rawFor(SimCameraType type, float degrees);

  // Big-endian pixels of frame `frameIndex`, row-major, width x height x 2
  // bytes. The buffer is the scene's own and stays valid until the next call
  // or change. Allocates nothing once the scene is built.
  const unsigned char* render(std::uint64_t frameIndex);

 private:
  void rebuildBase();
  void put(std::vector<unsigned char>& pixels, int x, int y, std::uint16_t raw) const;

  SimCameraType type_;
  SimGeometry geometry_;
  float background_ = 25.0f;
  QRect region_;
  float regionDegrees_ = 60.0f;
  bool hotSpotOn_ = true;
  float hotSpotDegrees_ = 150.0f;
  std::uint16_t hotSpotRaw_ = 0;
  bool dirty_ = true;
  std::vector<unsigned char> base_;   // background and region
  std::vector<unsigned char> frame_;  // base with this frame's hot spot
};
