#pragma once

#include <QString>

#include "camera/DateTimeNames.h"

// What the information panel reads from and asks of the main view. The main
// view implements it; every call comes on the user-interface thread.
class InfoPanelHost {
 public:
  virtual ~InfoPanelHost() = default;

  // Settings ("SET" section).
  virtual QString recordRoot() const = 0;       // PATH
  virtual int pageStep() const = 0;             // SHIFT
  virtual bool autoPageShift() const = 0;       // SHIFT_AUTO
  virtual int pageShiftSeconds() const = 0;     // SHIFT_SPEED
  virtual bool autoErase() const = 0;           // AUTOERASER
  virtual float eraseBelowPercent() const = 0;  // ERASERPER
  virtual bool nuvat() const = 0;               // NUVAT present

  virtual int workAreaRight() const = 0;         // right edge of the desktop work area, pixels
  virtual int connectedCameraCount() const = 0;  // units connected, over all 200 cameras

  // The main grid's paging; forward returns true when the last page is reached.
  virtual void pageMainGridBack(int step) = 0;
  virtual bool pageMainGridForward(int step) = 0;
  // The second monitoring window's grid (no result).
  virtual void pageSubGridForward(int step) = 0;
  // Both grids back to page start 0, cells re-assigned and redrawn, main grid first.
  virtual void returnGridsToFirstPage() = 0;

  // Day change: clears the data of the five trend plots (second window, live
  // trend, three set-up windows, in that order).
  virtual void clearTrendPlots() = 0;

  // The clock names of this second, before the day change is handled, so the
  // recorders name today's folder. Hosts that keep no copy ignore them.
  virtual void publishDateTimeNames(const DateTimeNames& names) { (void)names; }

  // The plant outputs of each second, after the clock and the day change.
  virtual void runPlantOutputs() = 0;
};
