#pragma once

#include <QWidget>
#include <cstdint>
#include <utility>
#include <vector>

#include "widgets/PlotChannel.h"
#include "widgets/PlotSettings.h"

class PlotLayout;

// The trend plot of the live trend, the second monitoring window, the set-up
// window and the review: numbered channels of (OLE date, degrees) points, an
// X axis showing the newest span, a Y axis, and a click that names a channel.
//
// The X axis ends at the newest point added since the last clear; points that
// have scrolled out of the span are dropped as new ones come, so memory stays
// bounded however long the plot runs (see PlotChannel::kMaxPoints). A point
// older than the newest takes its place in time; one older by more than the
// span starts the plot again at its time, so a clock that steps back never
// freezes the plot.
//
// User-interface thread only. Channel calls with an index that does not exist
// do nothing (getters give empty values): a host's stale index must not bring
// the program down.
class CiPlotX : public QWidget {
  Q_OBJECT

 public:
  explicit CiPlotX(QWidget* parent = nullptr);
  ~CiPlotX() override;

  // Channels, numbered from 0 in the order they were added. A new plot has
  // one channel, 0.
  int addChannel();  // returns the new channel's index
  void removeAllChannels();
  int channelCount() const { return static_cast<int>(channels_.size()); }
  void setChannelTitle(int channel, const QString& title);
  QString channelTitle(int channel) const;
  void setChannelLineWidth(int channel, int widthPixels);
  int channelLineWidth(int channel) const;  // 0 for no such channel
  QColor channelColor(int channel) const;   // the automatic colour of its index
  // Points that are not finite are not kept.
  void addPoint(int channel, double xDays, double yDegrees);
  int pointCount(int channel) const;
  // Removes every point; channels, titles and line widths stay.
  void clearData();

  // Writes the plot as it looks now (the widget's size) as a BMP file.
  // Returns false when the file cannot be written.
  bool savePicture(const QString& path) const;
  // Draws the plot into rect of any paint device.
  void paintTo(QPainter& painter, const QRect& rect) const;

  void setBackgroundColor(std::uint32_t bgr);  // 0x00BBGGRR
  std::uint32_t backgroundColor() const;
  void setLegendVisible(bool visible);  // channel titles at the right; shown by default
  void setFrameVisible(bool visible);   // a border round the control; shown by default
  void setGridLineVisible(PlotGridLine which, bool visible);  // all shown by default

  void setXAxisLabelStyle(PlotLabelStyle style);    // DateTime by default
  void setXAxisLabelFormat(const QString& format);  // "hh:nn:ss" by default (nn: minutes)
  void setXAxisSpan(double days);                   // > 0; 30 s by default
  double xAxisSpan() const { return settings_.xSpanDays; }
  void setXAxisMinorTicksVisible(bool visible);

  void setYAxisTitle(const QString& title);
  // While on, the Y range follows the points inside the span, widened to whole
  // ticks; a plot without such points keeps its last range.
  void setYAxisAutoScale(bool on);
  void setYAxisRange(double minDegrees, double maxDegrees);  // needs max > min
  // Sets the Y range once from the points now inside the span.
  void fitYAxisToData();
  void setYAxisMinorTicksVisible(bool visible);

  // What the plot shows at its present size.
  std::pair<double, double> visibleXRange() const;
  std::pair<double, double> visibleYRange() const;
  QRect plotArea() const;  // the data area in widget coordinates

  // Memory held for points by all channels, in bytes.
  std::size_t pointMemoryBytes() const;

 signals:
  // A left click on or near a channel's line, or on its legend row.
  void channelClicked(int channel);
  // Every left click, in widget coordinates.
  void plotClicked(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  PlotChannel* channelAt(int channel);
  const PlotChannel* channelAt(int channel) const;
  PlotLayout layoutFor(const QRect& rect, QPaintDevice* device = nullptr) const;
  double xAxisEnd() const;
  void dropHidden();
  // Sets one look setting and repaints.
  template <typename T, typename V>
  void change(T& setting, const V& value);

  PlotSettings settings_;
  std::vector<PlotChannel> channels_;
  bool hasNewest_ = false;
  double newestX_ = 0.0;  // the newest x since the last clear
  double lastXEnd_;       // the axis end shown while there are no points
};
