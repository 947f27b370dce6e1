#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include "camera/CellPictureMaker.h"
#include "monitor/CellPicture.h"
#include "monitor/PopupPicture.h"

class CDlgLive;

// Where the two monitoring windows and a camera unit's worker meet over the
// pictures of the camera's cells, and the camera's alarm popup over its
// picture. The windows say which style each needs
// (none while the camera is not on their page); the worker, at the end of
// each pass, makes a picture for each style when the frame, the camera's
// records, the style or the frame's age changed since the picture it made
// last, one picture for both when the styles are equal; the windows take the
// newest and only show it.
//
// The board's lock is held only to swap a style or a picture pointer: the
// window thread never waits for a drawing.
class CellPictureBoard final : public CellPictureMaker {
 public:
  enum Grid { kMain = 0, kSub = 1, kGrids = 2 };

  // The board of `unit`, made and installed at the first call. UI thread.
  static std::shared_ptr<CellPictureBoard> of(CDlgLive& unit);
  // The board of `unit` when it has one, else null. UI thread.
  static std::shared_ptr<CellPictureBoard> find(const CDlgLive& unit);

  // UI thread: the style `grid` shows the camera in; none: not shown.
  void request(Grid grid, const std::optional<CellStyle>& style);
  // UI thread: the newest picture made for `grid` in the style it asks for,
  // or null when none is made yet.
  std::shared_ptr<const CellPicture> picture(Grid grid) const;

  // UI thread: the pictures made for `grid` so far are forgotten: a camera
  // linked again shows its new frames, never the picture of its last link.
  void dropPictures(Grid grid);

  // UI thread: the picture the camera's popup shows; none while it is hidden.
  void requestPopup(const std::optional<PopupStyle>& style);
  // UI thread: the newest popup picture in the style asked for, or null.
  // Taking it lets the worker make the next one from a newer frame.
  std::shared_ptr<const PopupPicture> takePopupPicture();

  // The unit worker's step.
  void MakeCellPictures(CDlgLive& unit) override;

 private:
  mutable std::mutex lock_;  // wanted_ and made_
  std::array<std::optional<CellStyle>, kGrids> wanted_;
  std::array<std::shared_ptr<const CellPicture>, kGrids> made_;
  // lock_ too. The worker makes the popup's next picture only once the last
  // one was taken (or the style changed): a popup refreshes ten times a
  // second, its camera may send more frames than that.
  std::optional<PopupStyle> popupWanted_;
  std::shared_ptr<const PopupPicture> popupMade_;
  bool popupTaken_ = true;

  void makeGridPictures(const CellSource& source, bool stale,
                        const std::array<std::optional<CellStyle>, kGrids>& wanted,
                        const std::array<std::shared_ptr<const CellPicture>, kGrids>& made);
  void makePopup(const CellSource& source, const PopupStyle& style);

  // Worker only: what the last pictures were drawn from.
  std::optional<CellSource> drawnFrom_;
  CellPictureScratch scratch_;
};
