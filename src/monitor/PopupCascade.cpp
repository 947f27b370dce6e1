#include "monitor/PopupCascade.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace {

QMargins marginsOf(const QWidget& w) {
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

PopupCascade::PopupCascade(QWidget* area) : area_(area) {
  restack_.setSingleShot(true);
  restack_.setInterval(0);
  QObject::connect(&restack_, &QTimer::timeout, [this] {
    std::vector<Entry> shown;
    for (const Entry& e : popups_)
      if (e.popup->isVisible() && !e.popup->isMinimized()) shown.push_back(e);
    // A raise asked before the window manager has taken a new popup on is
    // lost, and the popup stays where the manager put it: under the window
    // that has the keyboard (a dialog in the same layer). Wait for it.
    const bool mapping = std::any_of(shown.begin(), shown.end(), [](const Entry& e) {
      return !e.popup->windowHandle() || !e.popup->windowHandle()->isExposed();
    });
    if (mapping && ++restackWaits_ < kRestackWaits) {
      restack_.start(kRestackWaitMs);
      return;
    }
    restackWaits_ = 0;
    std::stable_sort(shown.begin(), shown.end(), [this](const Entry& a, const Entry& b) {
      return popupplacement::stacksBelow(cascade_, a.place, b.place);
    });
    for (const Entry& e : shown) e.popup->raise();
  });
}

void PopupCascade::add(QWidget* popup) {
  if (!popup) return;
  for (const Entry& e : popups_)
    if (e.popup == popup) return;
  popups_.push_back({popup, -1});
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
  // A popup that has been on the screen knows its frame.
  for (const Entry& e : popups_)
    if (e.popup->isVisible() && framed(marginsOf(*e.popup))) known_ = marginsOf(*e.popup);
  if (framed(known_)) return known_;
  // Before the first, the main window's frame is the same kind of frame, but
  // maximised it has lost its borders and handle, which a popup keeps.
  if (area_) {
    const QMargins m = marginsOf(*area_->window());
    if (framed(m))
      return {std::max(m.left(), kBorderAllowance), m.top(), std::max(m.right(), kBorderAllowance),
              std::max(m.bottom(), kBorderAllowance)};
  }
  return {};
}

bool PopupCascade::overGrid() const {
  return area_ && area_->isVisible() && !area_->window()->isMinimized();
}

QRect PopupCascade::area(const QWidget& popup) const {
  QScreen* screen = overGrid() ? area_->screen() : popup.screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect available = screen->availableGeometry();
  if (!overGrid()) return available;
  const QRect over = QRect(area_->mapToGlobal(QPoint(0, 0)), area_->size()).intersected(available);
  return over.isEmpty() ? available : over;
}

void PopupCascade::place(QWidget& popup, const QSize& natural, int pictureTop, int titleWidth) {
  add(&popup);
  const QMargins m = frameMargins();
  // A step must clear a title bar, or the titles of a cascade overlap.
  const int step = std::max(popupplacement::kCascadePx, m.top() + popupplacement::kStepGapPx);
  QRect over = area(popup);
  const QSize extra(m.left() + m.right(), m.top() + m.bottom());
  // Over the grid the popups shrink until the places fit; with no grid in
  // sight they keep their size, as far as the screen allows.
  const QSize client = overGrid()
                           ? popupplacement::clientSize(over.size(), extra, natural, pictureTop,
                                                        step, titleWidth - extra.width())
                           : natural.boundedTo(over.size() - extra).expandedTo(QSize(1, 1));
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
  int* own = nullptr;
  for (Entry& e : popups_) {
    if (e.popup == &popup)
      own = &e.place;
    else if (e.popup->isVisible() && e.place >= 0)
      taken.push_back(e.place);
  }
  *own = popupplacement::choosePlace(cascade_, taken, *own);
  popup.resize(client);
  popup.move(cascade_.places[size_t(*own)]);
}

void PopupCascade::restack() {
  if (!restack_.isActive()) restack_.start(0);
}
