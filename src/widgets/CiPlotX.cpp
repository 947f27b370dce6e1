/*
 * Collects time-stamped points in numbered channels and draws the newest span of them. Adding
 * points moves one time axis that all channels share and drops what has scrolled out. Nothing
 * about the picture is stored: painting, click detection and the range getters each build a layout
 * from the current settings, channels and axis end, so they agree with one another. The setters
 * therefore only change a value and schedule a repaint.
 */
#include "widgets/CiPlotX.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ColorRef.h"
#include "widgets/PlotColors.h"
#include "widgets/PlotLayout.h"
#include "widgets/PlotPainter.h"

// lastXEnd_ is read from settings_, which must stay declared before it. Starting at the span makes
// an empty plot show 0 to one span.
CiPlotX::CiPlotX(QWidget* parent) : QWidget(parent), lastXEnd_(settings_.xSpanDays) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hosts title channel 0 before they add the others.
  addChannel();
}

CiPlotX::~CiPlotX() = default;

int CiPlotX::addChannel() {
  // The count is taken before the channel is added, so it is the new channel's own index. Growing
  // the vector may move the channels, so a pointer from channelAt must not be kept across this
  // call.
  channels_.emplace_back(plotChannelColor(channelCount()));
  update();
  return channelCount() - 1;
}

// The newest time is not forgotten here, so the axis stays where it is and later points are still
// compared with it; clearData is what resets that.
void CiPlotX::removeAllChannels() {
  channels_.clear();
  update();
}

PlotChannel* CiPlotX::channelAt(int channel) {
  return channel >= 0 && channel < channelCount() ? &channels_[static_cast<std::size_t>(channel)]
                                                  : nullptr;
}

const PlotChannel* CiPlotX::channelAt(int channel) const {
  // The cast is harmless because the other overload only looks the channel up and changes nothing.
  return const_cast<CiPlotX*>(this)->channelAt(channel);
}

void CiPlotX::setChannelTitle(int channel, const QString& title) {
  if (PlotChannel* c = channelAt(channel)) {
    c->title = title;
    update();
  }
}

QString CiPlotX::channelTitle(int channel) const {
  const PlotChannel* c = channelAt(channel);
  return c ? c->title : QString();
}

void CiPlotX::setChannelLineWidth(int channel, int widthPixels) {
  if (PlotChannel* c = channelAt(channel)) {
    // Out-of-range widths are moved to the nearest limit: 0 becomes 1 and 100 becomes 32.
    c->lineWidth = std::clamp(widthPixels, 1, 32);
    update();
  }
}

int CiPlotX::channelLineWidth(int channel) const {
  const PlotChannel* c = channelAt(channel);
  return c ? c->lineWidth : 0;
}

QColor CiPlotX::channelColor(int channel) const {
  const PlotChannel* c = channelAt(channel);
  return c ? c->color() : QColor();
}

void CiPlotX::addPoint(int channel, double xDays, double yDegrees) {
  PlotChannel* c = channelAt(channel);
  // An infinite x would become the newest time and push every other point out of the span, and NaN
  // has no place in any order.
  if (!c || !std::isfinite(xDays) || !std::isfinite(yDegrees)) return;
  // The newest time belongs to the whole plot, so a point in one channel can drop old points in
  // all of them. With a 30 s span and the newest at 100 s, a point at 110 s drops those before 80
  // s, one at 75 s is simply inserted, and one at 65 s starts the plot again.
  if (!hasNewest_ || xDays > newestX_) {
    hasNewest_ = true;
    newestX_ = xDays;
    dropHidden();
  } else if (xDays < newestX_ - settings_.xSpanDays) {
    // The clock went back further than the plot shows (daylight saving, a
    // time correction, a replay stepped back): waiting for it to pass the old
    // newest point would freeze the plot for as long, so it starts again here.
    for (PlotChannel& each : channels_) each.clear();
    newestX_ = xDays;
  }
  c->insert({xDays, yDegrees});
  update();
}

void CiPlotX::dropHidden() {
  const double cutoff = newestX_ - settings_.xSpanDays;
  for (PlotChannel& c : channels_) c.dropBefore(cutoff);
}

int CiPlotX::pointCount(int channel) const {
  const PlotChannel* c = channelAt(channel);
  return c ? static_cast<int>(c->size()) : 0;
}

void CiPlotX::clearData() {
  for (PlotChannel& c : channels_) c.clear();
  // The axis stays where it was until the next point moves it.
  if (hasNewest_) lastXEnd_ = newestX_;
  // With no newest time, the next point is taken whatever its time, even one far before the old
  // axis end.
  hasNewest_ = false;
  update();
}

std::size_t CiPlotX::pointMemoryBytes() const {
  std::size_t bytes = 0;
  for (const PlotChannel& c : channels_) bytes += c.storedBytes();
  return bytes;
}

double CiPlotX::xAxisEnd() const { return hasNewest_ ? newestX_ : lastXEnd_; }

PlotLayout CiPlotX::layoutFor(const QRect& rect, QPaintDevice* device) const {
  // Text is measured for the device it goes to: a saved picture may have
  // another resolution than the screen.
  const QFontMetrics fm = device ? QFontMetrics(font(), device) : fontMetrics();
  return PlotLayout(settings_, channels_, xAxisEnd(), rect, fm);
}

void CiPlotX::paintTo(QPainter& painter, const QRect& rect) const {
  // The painter belongs to the caller, so its font and other state are put back afterwards.
  painter.save();
  painter.setFont(font());
  paintPlot(painter, layoutFor(rect, painter.device()), settings_, channels_);
  painter.restore();
}

bool CiPlotX::savePicture(const QString& path) const {
  // A widget without width or height would give a null image, which cannot be painted on, so each
  // side is at least one pixel.
  QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  {
    // The inner block ends the painter before the image is saved, so that all drawing has reached
    // it.
    QPainter painter(&image);
    paintTo(painter, image.rect());
  }
  return image.save(path, "BMP");
}

void CiPlotX::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintTo(painter, rect());
}

void CiPlotX::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  // Sent before the layout is built, so if a directly connected handler changes the plot, the
  // channel search below works on the changed state.
  emit plotClicked(pos.x(), pos.y());
  const int channel = layoutFor(rect()).channelAt(channels_, pos);
  if (channel >= 0) emit channelClicked(channel);
}

// The template can stay in this source file because it is private and its uses all come after it
// here. It does not compare values: setting the same one again still schedules a repaint.
template <typename T, typename V>
void CiPlotX::change(T& setting, const V& value) {
  setting = value;
  update();
}

void CiPlotX::setBackgroundColor(std::uint32_t bgr) {
  change(settings_.background, colorref::toQColor(bgr));
}

std::uint32_t CiPlotX::backgroundColor() const {
  return colorref::fromQColor(settings_.background);
}

void CiPlotX::setLegendVisible(bool visible) { change(settings_.legendVisible, visible); }

void CiPlotX::setFrameVisible(bool visible) { change(settings_.frameVisible, visible); }

void CiPlotX::setGridLineVisible(PlotGridLine which, bool visible) {
  change(settings_.gridLines[static_cast<std::size_t>(which)], visible);
}

void CiPlotX::setXAxisLabelStyle(PlotLabelStyle style) { change(settings_.xLabelStyle, style); }

void CiPlotX::setXAxisLabelFormat(const QString& format) { change(settings_.xLabelFormat, format); }

void CiPlotX::setXAxisSpan(double days) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // as well.
  if (!(days > 0.0) || !std::isfinite(days)) return;
  settings_.xSpanDays = days;
  // A shorter span removes the older points for good; widening it later does not bring them back.
  if (hasNewest_) dropHidden();
  update();
}

void CiPlotX::setXAxisMinorTicksVisible(bool visible) { change(settings_.xMinorTicks, visible); }

void CiPlotX::setYAxisTitle(const QString& title) { change(settings_.yTitle, title); }

void CiPlotX::setYAxisAutoScale(bool on) { change(settings_.yAutoScale, on); }

void CiPlotX::setYAxisRange(double minDegrees, double maxDegrees) {
  // Equal limits are refused too, since they would leave no height to scale to. Auto scaling stays
  // as it was, on or off.
  if (!std::isfinite(minDegrees) || !std::isfinite(maxDegrees) || !(maxDegrees > minDegrees))
    return;
  settings_.yMin = minDegrees;
  settings_.yMax = maxDegrees;
  update();
}

// Turns auto scaling on in a copy of the settings, lets the layout work out the range at the
// present size, and keeps only the two limits. The real auto scale setting is not touched, so with
// it off the range then stays fixed.
void CiPlotX::fitYAxisToData() {
  PlotSettings fit = settings_;
  fit.yAutoScale = true;
  const PlotLayout layout(fit, channels_, xAxisEnd(), rect(), fontMetrics());
  settings_.yMin = layout.yMin;
  settings_.yMax = layout.yMax;
  update();
}

void CiPlotX::setYAxisMinorTicksVisible(bool visible) { change(settings_.yMinorTicks, visible); }

std::pair<double, double> CiPlotX::visibleXRange() const {
  return {xAxisEnd() - settings_.xSpanDays, xAxisEnd()};
}

// The range comes from a fresh layout and not from the settings, because auto scaling may show
// other limits than the stored ones.
std::pair<double, double> CiPlotX::visibleYRange() const {
  const PlotLayout layout = layoutFor(rect());
  return {layout.yMin, layout.yMax};
}

QRect CiPlotX::plotArea() const { return layoutFor(rect()).plotRect; }
