#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "monitor/PopupPlacement.h"

// Where the program's alarm popups stand and in which order they are
// stacked; one for all of them, shared by the popups (they sign in when made
// and out when destroyed).
//
// The popups stand over the camera grid of the main window (the area
// widget), never over its toolbar, camera list or information panel: in
// lanes of cascades over the grid, the popups shrunk until
// popupplacement::kPlacesInView places fit (PopupPlacement). Each shown
// popup holds a place of its own; a popup keeps its place when it hides and
// takes it again when it comes back, unless another popup stands there by
// then. After every raise the shown popups are stacked in cascade order, so
// that every title bar stays in sight.
//
// The popups are windows of their own, kept above the program's other
// windows by the window manager (they stay on top); this only orders them
// among themselves. User-interface thread only.
class PopupCascade {
 public:
  // `area`: the widget the popups stand over. Without one, or while it is not
  // on the screen, the popups keep their natural size (as far as the screen
  // allows) and cascade over the whole available area of their screen.
  explicit PopupCascade(QWidget* area = nullptr);
  void setArea(QWidget* area) { area_ = area; }

  void add(QWidget* popup);
  void remove(QWidget* popup);

  // For `popup`, about to be shown: its size (`natural` where the area
  // allows, else smaller with its picture below `pictureTop` kept in
  // proportion, but with its frame at least `titleWidth` wide) and its
  // place, which it now holds.
  void place(QWidget& popup, const QSize& natural, int pictureTop, int titleWidth);
  // The shown popups raised one after the other, bottom first, once the
  // event loop comes round: many alarms in one turn restack once.
  void restack();

  // The place `popup` holds (or last held); -1 before it was first placed.
  int placeOf(const QWidget* popup) const;
  // The area on the screen, in screen coordinates, that the popups stand over.
  QRect area(const QWidget& popup) const;

 private:
  struct Entry {
    QWidget* popup;
    int place;
  };
  // The window frame the window manager puts round a popup (none off X).
  QMargins frameMargins() const;
  // Whether the area widget is on the screen.
  bool overGrid() const;

  QPointer<QWidget> area_;
  std::vector<Entry> popups_;
  // The cascade the last place was handed out in: the places' rows.
  popupplacement::Cascade cascade_;
  // The frame of the popups as last seen on the screen.
  mutable QMargins known_;
  QTimer restack_;
  int restackWaits_ = 0;
};
