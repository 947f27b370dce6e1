/*
 * Copies the cell before locking here, because copyCellSource takes the same non-recursive lock
 * itself.
 */
#include "monitor/SetupFrame.h"

#include <mutex>

#include "camera/CDlgLive.h"

SetupFrame copySetupFrame(CDlgLive& unit, int displayMode) {
  SetupFrame f;
  int mode = (displayMode == 0 || displayMode == 1) ? displayMode : 2;
  f.cell = copyCellSource(unit, mode);
  std::lock_guard<std::mutex> hold(unit.m_lock);
  unit.m_matMask.copyTo(f.mask);
  return f;
}
