#pragma once

#include <QPoint>
#include <QString>

#include "monitor/RoiEditGeometry.h"

class CDlgLive;
class RoiEditorHost;

// The ROI and mask editor of the set-up window: selection, drawing, corner
// drags, arrow moves and deletes on the camera's live tables (the ROI table
// of its link, the masks and counts of its unit).
//
// The editor keeps the items in use in slots 0 .. count - 1; a new item takes
// the slot at index count. An item being drawn lives here, not in the table,
// until it is accepted, so the unit's worker never measures or alarms on a
// half-drawn rectangle; every change of a record, a count or a shift is made
// under the camera's lock, so the worker never sees a half-moved table.
//
// UI thread only. Questions go through the message service; after each one
// the editor asks its host for the unit again and gives up when the link it
// started with is gone.
class RoiEditor {
 public:
  static constexpr float kNoTemperature = -1000.0f;
  static constexpr int kPassesBeforeMouse = 5;  // the first redraws after a show
  static constexpr int kMinRoiWidth = 3;        // sensor pixels
  static constexpr int kMinMaskWidth = 5;       // a mask released inside the picture
  static constexpr int kMinMaskWidthOutside = 3;

  // The selection and cursor fields the editor works on; the window keeps
  // them (its show and hide handlers and its drawing read them too).
  struct Fields {
    int edit = 0;
    int selected = -1;
    int grabbed = -1;
    QPoint cursor;
    float cursorTemp = kNoTemperature;
  };

  RoiEditor(RoiEditorHost& host, int& edit, int& selected, int& grabbed, QPoint& cursor,
            float& cursorTemp)
      : m_bEdit(edit),
        m_nSelected(selected),
        m_nGrabbed(grabbed),
        m_ptCursor(cursor),
        m_fCursorTemp(cursorTemp),
        host_(host) {}
  RoiEditor(RoiEditorHost& host, Fields& f)
      : RoiEditor(host, f.edit, f.selected, f.grabbed, f.cursor, f.cursorTemp) {}
  RoiEditor(const RoiEditor&) = delete;
  RoiEditor& operator=(const RoiEditor&) = delete;

  // Mouse handlers, points in window client coordinates. `leftAlone`: the
  // left button is down and no other button or modifier key is.
  void OnMouseMove(int x, int y, bool leftAlone);
  void OnLButtonDown(int x, int y);
  void OnLButtonUp(int x, int y);

  // Arrow keys (dx, dy of -1, 0 or 1): the selected item moves by one sensor
  // pixel, as far as the sensor allows. Nothing without an edit.
  void OnArrowKey(int dx, int dy);
  // Delete: after the question the selected item goes and the items after it
  // move down one slot.
  void OnDeleteKey();
  // "All ROI delete" / "All Mask delete" for the current mode, after its question.
  void OnDeleteAll();
  // Mode switch: nothing stays selected, nothing half-drawn.
  void ClearSelection();
  // Slot `slot` of the ROI table (or the mask table) selected for editing,
  // as a click on the ROI list does (the window switches to ROI mode first).
  void SelectForEdit(int slot, bool mask);
  // Showing and hiding the window.

  // The selected slot when the selection belongs to the table `mask` names
  // (the selection and the mode radios can part when the window is shown
  // again in ROI mode); -1 otherwise.
  int selection(bool mask) const { return selectionMask_ == mask ? m_nSelected : -1; }

  // Orders a rectangle's corners: x1 <= x2 and y1 <= y2.
  static void NormalizeRect(int& x1, int& y1, int& x2, int& y2);

  // The item being drawn, in sensor pixels, while the left button is down
  // after a press on empty picture.
  struct Draft {
    bool active = false;
    bool mask = false;
    int sx = 0, sy = 0, ex = 0, ey = 0;
  };
  const Draft& draft() const { return draft_; }

  // Question texts, by language.
  static QString newItemQuestion(bool mask, bool korean);
  static QString deleteQuestion(bool mask, int number, bool korean);
  static QString deleteAllQuestion(bool mask, bool korean);

  int& m_bEdit;          // an item is selected for editing; its handles show
  int& m_nSelected;      // slot of the current mode's table, -1 none
  int& m_nGrabbed;       // corner a drag moves: 0 .. 3, -1 none yet
  QPoint& m_ptCursor;    // picture point of the cursor temperature
  float& m_fCursorTemp;  // kNoTemperature: none

 private:
  // The unit when the mouse may act on it: linked, connected and shown for
  // at least five redraws; null otherwise.
  CDlgLive* mouseUnit() const;
  bool editingLevel() const;
  RoiEditGeometry geometry(const CDlgLive& unit) const;
  // The selected slot when it holds an item of the current table, else -1.
  int selectedItem(const CDlgLive& unit, bool mask) const;
  // The unit and the item that keys act on while an item is edited: an
  // existing slot of the current mode's table; null otherwise.
  CDlgLive* editedItem(bool& mask, int& item) const;
  bool ask(const QString& question) const;
  // The unit again after a question, when it still has the same link.
  CDlgLive* sameLink(CDlgLive* unit, const void* link) const;
  void acceptDraft(CDlgLive* unit, const Draft& d);

  RoiEditorHost& host_;
  Draft draft_;
  bool selectionMask_ = false;  // the table m_nSelected indexes
};
