#pragma once

#include "platform/MessageService.h"

#include <memory>

class NoticeWindow;
class QMessageBox;
class QWidget;

// Shows each message as a box modal over the window it belongs to (see
// MessageOwnerScope), on the user-interface thread; the event loop runs on
// while it waits for the answer. Notices go to one NoticeWindow, made with
// the first of them, over the main window.
class QtMessageService : public MessageService {
 public:
  QtMessageService();
  ~QtMessageService() override;

  MsgAnswer show(const QString& text, const QString& caption, MsgButtons buttons,
                 MsgIcon icon) override;
  void notify(const Notice& notice) override;
  // Null until the first notice.
  NoticeWindow* noticeWindow() const { return notices_.get(); }

  // The box show() runs, not yet shown. It is made at least as wide as its
  // title needs in the window manager's title bar: a box sizes itself to its
  // text, and a short text under a long caption had its title cut.
  static std::unique_ptr<QMessageBox> makeBox(const QString& text, const QString& caption,
                                              MsgButtons buttons, MsgIcon icon,
                                              QWidget* parent = nullptr);
  // The title as the title bar shows it: the platform appends a display name
  // set for the program to a title that does not already end with it.
  static QString shownTitle(const QString& title);
  // Width the box needs for that title beside the title bar's icon and buttons.
  static int titleWidthPx(const QString& shown);

 private:
  std::unique_ptr<NoticeWindow> notices_;
};
