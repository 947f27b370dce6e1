#pragma once

class CDlgLive;

// The step that makes the finished pictures of a unit's grid cells. The unit
// worker runs it at the end of each pass, so that scaling, colouring and the
// overlays stay off the window thread, which only shows what was made. The
// windows install it (they know what their cells need); the camera engine
// knows only this interface.
class CellPictureMaker {
 public:
  virtual ~CellPictureMaker() = default;
  // Unit worker thread (or a test's thread); no unit lock held on entry.
  virtual void MakeCellPictures(CDlgLive& unit) = 0;
};
