/*
 * Samples the cameras' frame maxima on a timer and draws them as trend lines. OnTimer reads each
 * unit through the shared view record and adds points to its own plot and, if attached, to the
 * second one. RebuildChannels and OnTimer use the same channelLimit, so camera i matches channel i
 * once the channels are rebuilt.
 */
#include "monitor/CDlgChart.h"

#include <algorithm>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/ViewRecord.h"
#include "monitor/DarkTheme.h"
#include "monitor/TrendPlotSetup.h"
#include "platform/OleDate.h"
#include "widgets/CiPlotX.h"

namespace {

constexpr int kSamplePeriodMs = 2000;
// A frame maximum at or below this means the camera has no valid frame yet.
constexpr float kNoTemperature = -100.0f;
constexpr int kHighlightWidth = 4;

}  // namespace

CDlgChart::CDlgChart(ViewRecord& view, QWidget* parent)
    : QWidget(parent), view_(view), plot_(new CiPlotX(this)), clock_(oledate::nowWholeSeconds) {
  darktheme::apply(*this);
  PlaceChartWindow();

  setupTrendPlot(*plot_);
  connect(plot_, &CiPlotX::channelClicked, this, &CDlgChart::HighlightChannel);

  connect(&timer_, &QTimer::timeout, this, &CDlgChart::OnTimer);
  timer_.start(kSamplePeriodMs);
}

CDlgChart::~CDlgChart() = default;

void CDlgChart::PlaceChartWindow() {
  // A work area ending at 1920 gives a window 1050 wide and a plot 1040 wide; the clamp keeps a
  // narrow one from going negative.
  setGeometry(605, 5, std::max(0, view_.m_nWorkRight - 870), 195);
  plot_->setGeometry(5, 5, std::max(0, view_.m_nWorkRight - 880), 185);
}

int CDlgChart::channelLimit() const {
  return std::clamp(view_.m_nShiftEnd, 0, static_cast<int>(ViewRecord::kCameraCount));
}

void CDlgChart::RebuildChannels() {
  plot_->removeAllChannels();
  const int n = channelLimit();
  for (int i = 0; i < n; ++i) {
    const int channel = plot_->addChannel();
    const CDlgLive* unit = view_.m_pLive[i];
    plot_->setChannelTitle(channel, unit ? unit->m_strPos : QString());
  }
}

void CDlgChart::OnTimer() {
  const double now = clock_();
  lastSample_ = now;
  const int n = channelLimit();
  for (int i = 0; i < ViewRecord::kCameraCount; ++i) {
    CDlgLive* unit = view_.m_pLive[i];
    if (!unit || !unit->m_bConnected.load()) continue;
    float maximum = 0.0f;
    {
      // Held only to copy the value, so plotting does not keep the lock.
      std::lock_guard<std::mutex> hold(unit->m_lock);
      maximum = unit->m_fMax;
    }
    // Written as a negated comparison so that NaN is skipped as well.
    if (!(maximum > kNoTemperature)) continue;
    if (i < n) plot_->addPoint(i, now, maximum);
    // Not bound by the channel limit: the second plot is offered cameras from SHIFT_END up too.
    if (secondPlot_) secondPlot_->addPoint(i, now, maximum);
  }
}

void CDlgChart::HighlightChannel(int channel) {
  // Every line is reset first, so at most one stays wide.
  for (int c = 0; c < plot_->channelCount(); ++c) plot_->setChannelLineWidth(c, 1);
  plot_->setChannelLineWidth(channel, kHighlightWidth);
}
