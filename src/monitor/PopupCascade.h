#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "monitor/PopupPlacement.h"

// Where the program's alarm popups stand and in which order they are
// stacked; one for all of them, shared by the popups (they sign in when made
// and out when destroyed).
//
// The popups stand over an area of the main window (the camera grid and
// what lies beside it, never the toolbar nor the information panel): in
// lanes of cascades, the popups shrunk until popupplacement::kPlacesInView
// places fit (PopupPlacement), with the window frame that the running window
// manager draws round them. Each shown popup holds a place of its own; a
// popup keeps its place when it hides and takes it again when it comes
// back, unless another popup stands there by then.
//
// A popup that shows comes out above every window, as the newest one. The
// shown popups are put back in cascade order (a popup lower in its lane above
// the ones before it, so that every title bar stays in sight) only while no
// dialog runs: a popup that was up already never comes above the dialog the
// operator answers. The order is put right again when the last dialog
// closes. User-interface thread only.
class PopupCascade {
 public:
  // `area`: where the popups stand on the screen, in screen coordinates;
  // empty while that is not on the screen. Without one, or while it is
  // empty, the popups keep their natural size (as far as the screen allows)
  // and cascade over the whole available area of their screen.
  explicit PopupCascade(std::function<QRect()> area = {});
  // Over `widget` while it is on the screen.
  explicit PopupCascade(QWidget* widget);

  void add(QWidget* popup);
  void remove(QWidget* popup);

  // For `popup`, about to be shown: its size (`natural` where the area
  // allows, else smaller with its picture below `pictureTop` kept in
  // proportion, but with its frame at least `titleWidth` wide) and its
  // place, which it now holds.
  void place(QWidget& popup, const QSize& natural, int pictureTop, int titleWidth);
  // The shown popups raised one after the other, bottom first, once the
  // event loop comes round (many alarms in one turn restack once), unless a
  // dialog runs.
  void restack();
  // `popup` has just been shown: it comes above whatever is open, a running
  // dialog included, once it is on the screen; the others are restacked as
  // restack() does.
  void cameUp(QWidget& popup);

  // The place `popup` holds (or last held); -1 before it was first placed.
  int placeOf(const QWidget* popup) const;
  // The area on the screen, in screen coordinates, that the popups stand over.
  QRect area(const QWidget& popup) const;

 private:
  struct Entry {
    QWidget* popup;
    int place;
    // What its size was made from (place()).
    QSize natural;
    int pictureTop = 0;
    int titleWidth = 0;
  };
  // The frame the window manager puts round a popup (none off X).
  QMargins frameMargins() const;
  // Sizes `e`'s popup for the area and hands it a place of the cascade.
  void placeEntry(Entry& e);
  // Places the shown popups again once the frame the window manager really
  // draws differs from the one their places were made for.
  void fitToKnownFrame();
  // The shown popups in their cascade order, bottom first, or while a dialog
  // runs only `fresh`.
  void raiseInOrder(const std::vector<QPointer<QWidget>>& fresh);
  // Where the popups stand now: empty when the area is not on the screen.
  QRect overArea() const;

  std::function<QRect()> area_;
  std::vector<Entry> popups_;
  // The cascade the last place was handed out in: the places' rows.
  popupplacement::Cascade cascade_;
  // The frame of the popups as last seen on the screen, and the frame the
  // places were made for.
  mutable QMargins known_;
  QMargins placedFor_;
  QTimer restack_;
  // Shown since the last restack.
  std::vector<QPointer<QWidget>> fresh_;
  int restackWaits_ = 0;
};
