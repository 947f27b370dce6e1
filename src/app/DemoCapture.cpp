#include "app/DemoCapture.h"

#include <QApplication>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "app/CYRALumetView.h"
#include "camera/CDlgLive.h"
#include "monitor/CDlgLiveSet.h"
#include "platform/TextNumber.h"

namespace {

int demoMs() {
  const QString seconds = qEnvironmentVariable("YRALUMET_DEMO_SECONDS");
  return seconds.isEmpty() ? 0 : qMax(1, textnum::toInt(seconds)) * 1000;
}

constexpr int kSetupGrabBeforeEndMs = 800;

// What the display shows: every window of the application as the window
// manager placed and framed it, not the widgets painted again by themselves
// (a stale cell on the screen would not show in its own fresh rendering).
QPixmap grabScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect all = screen->virtualGeometry();
  return screen->grabWindow(0, all.x(), all.y(), all.width(), all.height());
}

}  // namespace

void armDemoCapture(QWidget* window) {
  const int ms = demoMs();
  if (ms == 0) return;
  const QString shot = qEnvironmentVariable("YRALUMET_DEMO_SCREENSHOT");
  QPointer<QWidget> target(window);
  QTimer::singleShot(ms, qApp, [target, shot] {
    if (!shot.isEmpty()) {
      QPixmap picture = grabScreen();
      // A platform without a screen to read (offscreen) still gets a picture.
      if (picture.isNull() && target) picture = target->grab();
      picture.save(shot);
    }
    QApplication::quit();
  });
}

void armDemoSetupCapture(CYRALumetView* view) {
  const int ms = demoMs();
  const QString shot = qEnvironmentVariable("YRALUMET_DEMO_SETUP_SCREENSHOT");
  if (ms == 0 || shot.isEmpty()) return;
  QPointer<CYRALumetView> target(view);
  auto slot = std::make_shared<int>(-1);
  QTimer::singleShot(ms / 3, qApp, [target, slot] {
    if (!target) return;
    for (int camera = 0; camera < ViewRecord::kCameraCount; ++camera) {
      CDlgLive* unit = target->m_pLive[camera];
      if (!unit || !unit->m_pLink || !unit->m_bDual || !unit->m_bConnected) continue;
      for (int s = 0; s < ViewRecord::kSetupWindows; ++s) {
        int idle = 0;
        if (!target->m_bSetupInUse[s].compare_exchange_strong(idle, 1)) continue;
        target->openSetupWindow(s, camera, 0);
        target->m_pDlgLiveSet[s]->displayModeRadio(2)->click();
        *slot = s;
        return;
      }
      return;
    }
  });
  QTimer::singleShot(qMax(ms / 3 + 1, ms - kSetupGrabBeforeEndMs), qApp, [target, slot, shot] {
    if (!target || *slot < 0) return;
    CDlgLiveSet* window = target->m_pDlgLiveSet[*slot];
    window->grab().save(shot);
    window->close();
  });
}
