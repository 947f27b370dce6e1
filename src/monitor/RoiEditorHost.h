#pragma once

class CDlgLive;
class QString;

// What the ROI and mask editor reads of the window it works in. The set-up
// window implements it; every call is on the UI thread.
class RoiEditorHost {
 public:
  virtual ~RoiEditorHost() = default;
  // The edited camera's unit while it has a link; null otherwise. Asked
  // again after every question, since a modal box lets Unlink or Reload run.
  virtual CDlgLive* editedUnit() = 0;
  virtual int editorAccessLevel() const = 0;  // 0, 1 or 2
  virtual bool editorKorean() const = 0;      // questions in Korean, else English
  virtual bool editorMaskMode() const = 0;    // "MASK" checked, else "ROI"
  virtual int editorPasses() const = 0;       // redraw passes since the window was shown
  virtual int editorPictureWidth() const = 0;
  virtual int editorPictureHeight() const = 0;
  // Rewrites the ROI list from the camera's table.
  virtual void FillRoiList() = 0;
  // Asks the operator an OK/Cancel question; true for OK. False without
  // asking while a dialog of another window runs (that one comes forward).
  virtual bool editorAsk(const QString& question) = 0;
};
