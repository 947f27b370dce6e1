#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWindow>
#include <functional>

#include "GridFixture.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"

namespace {

// Collects what a window and its panels are asked to paint, in the window's
// coordinates.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintRecorder() override { qApp->removeEventFilter(this); }
  QRegion painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == &window_ || window_.isAncestorOf(widget))
      painted += static_cast<QPaintEvent*>(event)->region().translated(
          widget->mapTo(&window_, QPoint(0, 0)));
    return false;
  }

 private:
  QWidget& window_;
};

// What the paint that follows `change` covers of the (shown) window.
QRegion paintedAfter(QWidget& window, const std::function<void()>& change) {
  PaintRecorder recorder(window);
  change();
  testsupport::waitUntil([&] { return !recorder.painted.isEmpty(); }, 2000);
  QApplication::processEvents();
  return recorder.painted;
}

// Whether the paint covered `area` of the window wherever the window itself
// draws: its shown panels (titles, indicators, the plot) paint their own areas
// whenever what they show changes.
bool covers(const QWidget& window, const QRegion& painted, const QRect& area) {
  QRegion own(area);
  for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isHidden()) own -= child->geometry();
  return (own - painted).isEmpty();
}

void showAndSettle(QWidget& window) {
  window.show();
  testsupport::waitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                         2000);
  QApplication::processEvents();
}

class GridRepaint : public GridFixture {};

}  // namespace

// Cells that move, vanish or change camera must not keep the last page's
// pictures: after a layout, page or group change the next paint covers every
// cell and every gap, in both windows.
TEST_F(GridRepaint, EveryChangeOfThePageRepaintsTheWholeGrid) {
  for (int i = 0; i < 40; ++i) unit(i).m_nGroup = i % 2 + 1;
  CDlgView grid(view);
  CDlgSubView sub(view);
  sub.resize(900, 700);
  grid.SetLayout(4);
  sub.setLayoutCode(4);
  showAndSettle(grid);
  showAndSettle(sub);
  const struct {
    const char* what;
    std::function<void()> mainGrid, second;
  } changes[] = {
      {"16 to 49 cells", [&] { grid.SetLayout(7); }, [&] { sub.SetLayout(7); }},
      {"49 to 16 cells", [&] { grid.SetLayout(4); }, [&] { sub.SetLayout(4); }},
      {"next page", [&] { grid.PageForward(1); }, [&] { sub.PageForward(1); }},
      {"previous page", [&] { grid.PageBack(1); }, [&] { sub.PageBack(1); }},
      {"group", [&] { grid.SetGroupFilter(2); }, [&] { sub.OnCbnSelchangeGroup(2); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(covers(grid, paintedAfter(grid, c.mainGrid), grid.rect()));
    const RectLTRB area = sub.cellArea();
    const QRect cells(area.left, area.top, area.right - area.left, area.bottom - area.top);
    EXPECT_TRUE(covers(sub, paintedAfter(sub, c.second), cells));
  }
}
