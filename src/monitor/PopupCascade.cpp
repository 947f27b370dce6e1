#include "monitor/PopupCascade.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "widgets/WindowOrder.h"

namespace {

// The frame round `w`: as the window manager says, or off X as Qt has it.
QMargins marginsOf(const QWidget& w) {
  if (const std::optional<QMargins> said = windoworder::frameExtents(w)) return *said;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return {};  // not framed yet
  const QRect frame = w.frameGeometry(), client = w.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

bool framed(const QMargins& m) { return m.top() > 0 || m.left() > 0; }

// What a window manager's borders and resize handle take at most, beside and
// below a window.
constexpr int kBorderAllowance = 8;

// How long a restack waits at most for new popups to come on the screen.
constexpr int kRestackWaitMs = 10;
constexpr int kRestackWaits = 50;

}  // namespace

PopupCascade::PopupCascade(std::function<QRect()> area) : area_(std::move(area)) {
  restack_.setSingleShot(true);
  restack_.setInterval(0);
  QObject::connect(&restack_, &QTimer::timeout, [this] {
    std::vector<Entry> shown;
    for (const Entry& e : popups_)
      if (e.popup->isVisible() && !e.popup->isMinimized()) shown.push_back(e);
    // The frame is known once a popup is on the screen; wait for new ones,
    // whose raise would be lost before the window manager has taken them on.
    const bool mapping = std::any_of(shown.begin(), shown.end(), [](const Entry& e) {
      return !e.popup->windowHandle() || !e.popup->windowHandle()->isExposed();
    });
    if (mapping && ++restackWaits_ < kRestackWaits) {
      restack_.start(kRestackWaitMs);
      return;
    }
    restackWaits_ = 0;
    fitToKnownFrame();
    raiseInOrder(fresh_);
    fresh_.clear();
  });
  QObject::connect(&windoworder::Events::instance(), &windoworder::Events::dialogsEnded, &restack_,
                   [this] { restack(); });
}

PopupCascade::PopupCascade(QWidget* widget)
    : PopupCascade([w = QPointer<QWidget>(widget)] {
        if (!w || !w->isVisible() || w->window()->isMinimized()) return QRect();
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
      }) {}

void PopupCascade::add(QWidget* popup) {
  if (!popup) return;
  for (const Entry& e : popups_)
    if (e.popup == popup) return;
  popups_.push_back(Entry{popup, -1, QSize(), 0, 0});
}

void PopupCascade::remove(QWidget* popup) {
  popups_.erase(std::remove_if(popups_.begin(), popups_.end(),
                               [popup](const Entry& e) { return e.popup == popup; }),
                popups_.end());
}

int PopupCascade::placeOf(const QWidget* popup) const {
  for (const Entry& e : popups_)
    if (e.popup == popup) return e.place;
  return -1;
}

QMargins PopupCascade::frameMargins() const {
  // A popup that is on the screen knows its frame, which all popups share:
  // the first one asked is enough (each asks the X server).
  for (const Entry& e : popups_) {
    if (!e.popup->isVisible() || !e.popup->windowHandle() || !e.popup->windowHandle()->isExposed())
      continue;
    if (const QMargins m = marginsOf(*e.popup); framed(m)) {
      known_ = m;
      break;
    }
  }
  if (framed(known_)) return known_;
  // Before the first, the main window's frame is the same kind of frame, but
  // maximised it has lost its borders and handle, which a popup keeps.
  if (const QWidget* main = windoworder::mainWindow()) {
    const QMargins m = marginsOf(*main);
    if (framed(m))
      return {std::max(m.left(), kBorderAllowance), m.top(), std::max(m.right(), kBorderAllowance),
              std::max(m.bottom(), kBorderAllowance)};
  }
  return {};
}

QRect PopupCascade::overArea() const { return area_ ? area_() : QRect(); }

QRect PopupCascade::area(const QWidget& popup) const {
  const QRect over = overArea();
  QScreen* screen = popup.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return over;
  const QRect available = screen->availableGeometry();
  if (over.isEmpty()) return available;
  const QRect inside = over.intersected(available);
  return inside.isEmpty() ? available : inside;
}

void PopupCascade::place(QWidget& popup, const QSize& natural, int pictureTop, int titleWidth) {
  add(&popup);
  for (Entry& e : popups_) {
    if (e.popup != &popup) continue;
    e.natural = natural;
    e.pictureTop = pictureTop;
    e.titleWidth = titleWidth;
    placeEntry(e);
  }
}

void PopupCascade::placeEntry(Entry& entry) {
  QWidget& popup = *entry.popup;
  const QMargins m = frameMargins();
  placedFor_ = m;
  // A step must clear a title bar, or the titles of a cascade overlap.
  const int step = std::max(popupplacement::kCascadePx, m.top() + popupplacement::kStepGapPx);
  const bool overMain = !overArea().isEmpty();
  QRect over = area(popup);
  const QSize extra(m.left() + m.right(), m.top() + m.bottom());
  // Over the main window the popups shrink until the places fit; with it out
  // of sight they keep their size, as far as the screen allows.
  const QSize client =
      overMain ? popupplacement::clientSize(over.size(), extra, entry.natural, entry.pictureTop,
                                            step, entry.titleWidth - extra.width())
               : entry.natural.boundedTo(over.size() - extra).expandedTo(QSize(1, 1));
  const QSize frame = client.grownBy(m);
  // A popup taller or wider than the area (a small screen) reaches up or
  // left out of it rather than off the screen.
  if (QScreen* screen = popup.screen()) {
    const QRect available = screen->availableGeometry();
    if (frame.height() > over.height())
      over.setTop(std::max(available.top(), over.bottom() + 1 - frame.height()));
    if (frame.width() > over.width())
      over.setLeft(std::max(available.left(), over.right() + 1 - frame.width()));
  }
  cascade_ = popupplacement::cascade(over, frame, step);

  std::vector<int> taken;
  for (const Entry& e : popups_)
    if (e.popup != &popup && e.popup->isVisible() && e.place >= 0) taken.push_back(e.place);
  entry.place = popupplacement::choosePlace(cascade_, taken, entry.place);
  // Placed by its client area: the window manager keeps that where it is
  // asked (static gravity) and puts the frame round it, while a frame
  // position would be read by the frame each manager guesses for a window
  // it has not framed yet.
  popup.setGeometry(
      QRect(cascade_.places[size_t(entry.place)] + QPoint(m.left(), m.top()), client));
}

void PopupCascade::fitToKnownFrame() {
  const QMargins m = frameMargins();
  if (!framed(m) || m == placedFor_) return;
  std::vector<Entry*> shown;
  for (Entry& e : popups_)
    if (e.popup->isVisible() && e.place >= 0 && e.natural.isValid()) shown.push_back(&e);
  // In the order of their places, so that each keeps its own where it can.
  std::sort(shown.begin(), shown.end(),
            [](const Entry* a, const Entry* b) { return a->place < b->place; });
  for (Entry* e : shown) placeEntry(*e);
  placedFor_ = m;
}

void PopupCascade::raiseInOrder(const std::vector<QPointer<QWidget>>& fresh) {
  if (!windoworder::mayRestack()) {
    // Only what came up now goes above the running dialog; the dialog's end
    // brings the whole order back (dialogsEnded).
    for (const QPointer<QWidget>& popup : fresh)
      if (popup && popup->isVisible() && !popup->isMinimized()) popup->raise();
    return;
  }
  std::vector<Entry> shown;
  for (const Entry& e : popups_)
    if (e.popup->isVisible() && !e.popup->isMinimized()) shown.push_back(e);
  std::stable_sort(shown.begin(), shown.end(), [this](const Entry& a, const Entry& b) {
    return popupplacement::stacksBelow(cascade_, a.place, b.place);
  });
  for (const Entry& e : shown) e.popup->raise();
  emit windoworder::Events::instance().popupsRestacked();
}

void PopupCascade::restack() {
  if (!restack_.isActive()) restack_.start(0);
}

void PopupCascade::cameUp(QWidget& popup) {
  fresh_.push_back(&popup);
  restack();
}
