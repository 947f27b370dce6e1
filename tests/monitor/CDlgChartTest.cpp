/*
 * Checks a trend window that samples the cameras' maximum values on a timer and adds them as
 * points to its own plot and to an optional second plot. The tests set the camera fields directly,
 * replace the clock and call OnTimer themselves, so they do not wait for the real timer. The
 * channel count follows m_nShiftEnd only after RebuildChannels; until then the window has its 200
 * starting channels.
 */
#include "monitor/CDlgChart.h"

#include <gtest/gtest.h>

#include "GridFixture.h"
#include "widgets/CiPlotX.h"

namespace {

// The unit is days, so .5 is noon and 2.0 / 86400.0 is two seconds.
constexpr double kSampleTime = 46373.5;  // 2026-12-17 12:00:00

class TrendWindow : public GridFixture {
 protected:
  void connectCamera(int i, float maximum) {
    unit(i).m_bConnected = 1;
    unit(i).m_fMax = maximum;
  }
};

}  // namespace

TEST_F(TrendWindow, StartsWithTwoHundredNumberedChannelsAndATwoSecondTimer) {
  CDlgChart chart(view);
  ASSERT_EQ(chart.plot()->channelCount(), 200);
  EXPECT_EQ(chart.plot()->channelTitle(0), QStringLiteral("Cam1"));
  EXPECT_EQ(chart.plot()->channelTitle(199), QStringLiteral("Cam200"));
  EXPECT_TRUE(chart.sampleTimer().isActive());
  EXPECT_EQ(chart.sampleTimer().interval(), 2000);
  // Thirty seconds, expressed in days.
  EXPECT_DOUBLE_EQ(chart.plot()->xAxisSpan(), 30.0 / 86400.0);
  EXPECT_EQ(chart.geometry(), QRect(605, 5, 1615 - 870, 195));
  // The window is 745 x 195 and the plot 735 x 185 at (5, 5), which leaves a margin of 5 on each
  // side.
  EXPECT_EQ(chart.plot()->geometry(), QRect(5, 5, 1615 - 880, 185));
  EXPECT_EQ(chart.lastSampleTime(), 0.0);
}

TEST_F(TrendWindow, RebuildGivesOneNamedChannelPerCameraBelowShiftEnd) {
  view.m_nShiftEnd = 50;
  CDlgChart chart(view);
  chart.RebuildChannels();
  ASSERT_EQ(chart.plot()->channelCount(), 50);
  EXPECT_EQ(chart.plot()->channelTitle(0), QStringLiteral("Cam-1"));
  EXPECT_EQ(chart.plot()->channelTitle(49), QStringLiteral("Cam-50"));

  view.m_nShiftEnd = 300;  // never more than the cameras
  unit(7).m_strPos = QStringLiteral("보일러 2");
  chart.RebuildChannels();
  EXPECT_EQ(chart.plot()->channelCount(), 200);
  EXPECT_EQ(chart.plot()->channelTitle(7), QStringLiteral("보일러 2"));
}

TEST_F(TrendWindow, EachTickAddsAPointPerConnectedCameraToBothPlots) {
  view.m_nShiftEnd = 50;
  CDlgChart chart(view);
  chart.RebuildChannels();
  CiPlotX second;
  // Gives the second plot a channel 120, which the window's own 50 channels do not reach.
  for (int i = 1; i < 200; ++i) second.addChannel();
  chart.setSecondPlot(&second);
  chart.setClock([] { return kSampleTime; });

  connectCamera(3, 55.5f);
  connectCamera(4, -100.0f);  // no valid frame yet
  unit(5).m_fMax = 70.0f;     // not connected
  connectCamera(120, 42.0f);  // no channel of its own

  chart.OnTimer();
  EXPECT_EQ(chart.lastSampleTime(), kSampleTime);
  EXPECT_EQ(chart.plot()->pointCount(3), 1);
  EXPECT_EQ(chart.plot()->pointCount(4), 0);
  EXPECT_EQ(chart.plot()->pointCount(5), 0);
  EXPECT_EQ(second.pointCount(3), 1);
  EXPECT_EQ(second.pointCount(4), 0);
  EXPECT_EQ(second.pointCount(120), 1);
  EXPECT_EQ(second.pointCount(5), 0);

  chart.setClock([] { return kSampleTime + 2.0 / 86400.0; });
  chart.OnTimer();
  EXPECT_EQ(chart.plot()->pointCount(3), 2);
  EXPECT_EQ(second.pointCount(120), 2);
  const auto [low, high] = chart.plot()->visibleYRange();
  EXPECT_LE(low, 55.5);
  EXPECT_GE(high, 55.5);
}

TEST_F(TrendWindow, ChannelClickMovesTheHighlight) {
  CDlgChart chart(view);
  chart.HighlightChannel(7);
  EXPECT_EQ(chart.plot()->channelLineWidth(7), 4);
  EXPECT_EQ(chart.plot()->channelLineWidth(0), 1);
  // Emitted by hand in place of a real click on the plot.
  emit chart.plot()->channelClicked(3);
  EXPECT_EQ(chart.plot()->channelLineWidth(3), 4);
  EXPECT_EQ(chart.plot()->channelLineWidth(7), 1);
}
