// The set-up window's live view: the redraw pass, the picture with its
// overlays, the colour bar and the ROI trend.
#include <QLabel>
#include <QLineEdit>
#include <mutex>

#include "camera/CDlgLive.h"
#include "camera/CameraLink.h"
#include "camera/RoiStatistics.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CellPainter.h"
#include "monitor/PictureFrame.h"
#include "monitor/SetupPicture.h"
#include "monitor/TrendPlotSetup.h"
#include "platform/OleDate.h"
#include "platform/TextNumber.h"
#include "widgets/CiPlotX.h"

namespace {
constexpr int kHighlightWidth = 3;
}  // namespace

void CDlgLiveSet::makePlot() { setupTrendPlot(*plot_, kTrendChannels, QStringLiteral("ROI %1")); }

void CDlgLiveSet::OnTimer() {
  // One-shot: a slow pass delays the next one instead of letting them queue.
  redrawTimer_.stop();
  // The range edits and the trend show the frame the picture and its bar
  // labels were drawn from.
  const SetupFrame frame = RenderLiveImage();
  const CellSource& cell = frame.cell;
  CDlgLive* u = unit();
  if (u && u->m_bAuto) {
    low_->setText(textnum::fixed(cell.frameMin, 1));
    high_->setText(textnum::fixed(cell.frameMax, 1));
  }
  m_dTrendTime = oledate::nowWholeSeconds();
  if (cell.hasLink) {
    for (int k = 0; k < kTrendChannels; ++k) {
      const float value = roiValueByMode(cell, k);
      if (cell.rois[k].ENABLE && value > roistats::kNoResult)
        plot_->addPoint(k, m_dTrendTime, value);
    }
  }
  ++m_nPassesSinceShown;
  if (CameraLink* l = link()) {
    float sensor = 0.0f;
    {
      std::lock_guard<std::mutex> hold(l->lock());
      sensor = l->params().sensorTemperature;
    }
    sensor_->setText(QStringLiteral("sensor T: %1").arg(textnum::fixed(sensor, 1)));
  }
  if (isVisible()) redrawTimer_.start(kRedrawMs);
}

SetupFrame CDlgLiveSet::RenderLiveImage() {
  CDlgLive* u = unit();
  if (!u) return {};
  const SetupFrame frame = copySetupFrame(*u, displayModeField(*u));
  if (setuppicture::renderPicture(frame, m_matDisplay)) {
    DrawMasks(m_matDisplay, frame);
    DrawRois(m_matDisplay, frame);
    cellpainter::drawRecordingDots(m_matDisplay, frame.cell);
    picture_->setImage(m_matDisplay);
  }
  setuppicture::drawColourBar(m_matGradient, m_matBarGrey, m_matBarColour, frame.cell);
  bar_->setImage(m_matBarColour);
  return frame;
}

void CDlgLiveSet::OnPlotChannelClick(int channel) {
  for (int c = 0; c < kTrendChannels; ++c) plot_->setChannelLineWidth(c, 1);
  plot_->setChannelLineWidth(channel, kHighlightWidth);
}
