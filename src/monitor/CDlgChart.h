#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "widgets/CiPlotX.h"

class ViewRecord;

// The live trend above the camera grid: every 2 s the frame maximum of each
// connected camera becomes a point of its channel (channel i is camera i),
// over the last 30 s. The same samples go to the second monitoring window's
// plot when one is attached. Clicking a channel, or a camera in the grid,
// widens that camera's line.
//
// Made by the main view; reads the units through the ViewRecord, which must
// outlive it. User-interface thread only.
class CDlgChart : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::function<double()>;  // OLE date of the present second

  // Places itself, sets the plot up with 200 channels "Cam1" to "Cam200" and
  // starts the 2-second sample timer.
  explicit CDlgChart(ViewRecord& view, QWidget* parent = nullptr);
  ~CDlgChart() override;

  // At (605, 5) in the parent, width work-area right - 870, height 195; the
  // plot at (5, 5), width work-area right - 880, height 185.
  void PlaceChartWindow();
  // One channel per camera below SHIFT_END (at most 200), titled with its name.
  void RebuildChannels();
  // One sample of every connected camera (the timer's handler).
  void OnTimer();
  // Line width 1 on every channel, then 4 on `channel` (none when it has no
  // channel). The plot's own channel clicks come here too.
  void HighlightChannel(int channel);

  // The plot, for the grid, the day change (clear points) and the report.
  CiPlotX* plot() const { return plot_; }
  // The second monitoring window's plot, fed with the same samples.
  void setSecondPlot(CiPlotX* plot) { secondPlot_ = plot; }
  void setClock(Clock clock) { clock_ = std::move(clock); }
  double lastSampleTime() const { return lastSample_; }
  // Cameras that have a channel of this plot after RebuildChannels.
  int channelLimit() const;
  const QTimer& sampleTimer() const { return timer_; }

 private:
  ViewRecord& view_;
  CiPlotX* plot_;
  QPointer<CiPlotX> secondPlot_;
  Clock clock_;
  double lastSample_ = 0.0;
  QTimer timer_;
};
