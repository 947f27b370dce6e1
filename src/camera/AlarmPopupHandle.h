#pragma once

// The camera's alarm popup as the unit sees it. The popup is a window of the
// monitoring views; the application makes it and hands it to the unit, which
// owns it from then on. The tick and the popup code add the operations they
// share here.
class AlarmPopupHandle {
 public:
  virtual ~AlarmPopupHandle() = default;
};
