#include "app/CYRALumetView.h"
#include "camera/CameraRecorder.h"
#include "monitor/DarkTheme.h"
#include "widgets/CSSPNCtrl.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTabBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <unistd.h>

#include "app/CDlgIPSet.h"
#include "app/CDlgInfo.h"
#include "app/CDlgIntro.h"
#include "app/CYRALumetApp.h"
#include "app/ViewAlarmOutputs.h"
#include "camera/CDlgLive.h"
#include "camera/MainSettingsLoader.h"
#include "links/CClientSock.h"
#include "links/CSeverSock.h"
#include "links/CSeverSock2.h"
#include "links/CUdpSMS.h"
#include "links/CoilWriteFrame.h"
#include "links/DatabaseWorker.h"
#include "links/ModbusRegisterReply.h"
#include "links/SignalDevice.h"
#include "links/SignalSender.h"
#include "links/TowerLamp.h"
#include "monitor/CDlgChart.h"
#include "monitor/CDlgList.h"
#include "monitor/CDlgLiveSet.h"
#include "monitor/CDlgPopUp.h"
#include "monitor/CDlgSubView.h"
#include "monitor/CDlgView.h"
#include "monitor/PopupCascade.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "platform/ProcessLog.h"
#include "platform/ProgramFolder.h"
#include "widgets/CiPlotX.h"
#include "widgets/WindowOrder.h"

CYRALumetView* g_pMainView = nullptr;

namespace {

constexpr int kStageTickMs = 11;
constexpr int kAutoLinkWaitMs = 200;
constexpr int kInspectionWaitMs = 300;
constexpr int kLineStatusHeight = 16;
// How long the stops wait for the database thread to close its
// connection; a hung server keeps it longer, and it is left behind.
constexpr auto kDatabaseStopWait = std::chrono::milliseconds(2000);
// How long a PLC connection still being made when the program stops is given,
// from its start, to stand for the all-off: time for the system to send a
// lost connect request once more (after a second). A module that cannot be
// reached in that time gets nothing.
constexpr auto kPlcStandWait = std::chrono::milliseconds(2000);

const QString kSet = QStringLiteral("SET");

}  // namespace

CYRALumetView::CYRALumetView(QWidget* parent)
    : QWidget(parent),
      m_pLamp(std::make_unique<TowerLamp>()),
      m_pSignal(std::make_unique<SignalSender>(std::make_unique<SignalDevice>())) {
  setAutoFillBackground(true);
  // Over the windows below it, which take the whole form, and shown only with
  // a message; clicks go through it to them.
  m_pLineStatus = new QLabel(this);
  m_pLineStatus->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_pLineStatus->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_pLineStatus->hide();
  m_stageTimer.setInterval(kStageTickMs);
  connect(&m_stageTimer, &QTimer::timeout, this, &CYRALumetView::OnTimer);
}

CYRALumetView::~CYRALumetView() { Shutdown(); }

void CYRALumetView::setPlantDevices(std::unique_ptr<TowerLamp> lamp,
                                    std::unique_ptr<SignalDevice> signal) {
  m_pLamp = std::move(lamp);
  m_pSignal = signal ? std::make_unique<SignalSender>(std::move(signal)) : nullptr;
}

void CYRALumetView::OnInitialUpdate() {
  // A second New would run this again; the start-up happens once per process.
  if (g_pMainView == this || m_bShutDown) return;
  g_pMainView = this;
  g_pViewRecord = this;
  m_pViewOutputs = std::make_unique<ViewAlarmOutputs>(*this);
  m_pAlarmOutputs = m_pViewOutputs.get();
  m_pSms = nullptr;
  // A process that ends through exit() gets no shutdown. The display's loss
  // is caught before exit() begins (main); this is the last resort for any
  // other exit(), which runs it after the globals made since.
  static const bool stopAtExit = std::atexit([] { StopAtProcessEnd(1); }) == 0;
  (void)stopAtExit;

  initPaths(programfolder::path());

  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  m_nWorkRight = work.x() + work.width();
  m_nWorkBottom = work.y() + work.height();

  m_pDlgIntro = new CDlgIntro();
  m_pDlgIntro->placeOnWorkArea(m_nWorkRight, m_nWorkBottom);
  m_pDlgIntro->show();

  for (auto& inUse : m_bSetupInUse) inUse = 0;
  for (int i = 0; i < m_nCameraCount; ++i) m_bLink[i] = 0;

  m_nStartTicks = 0;
  m_stageTimer.start();

  for (auto*& slot : m_pLinkSlot) slot = nullptr;

  if (m_pLamp) {
    m_pLamp->Open();
    m_pLamp->Write(kLampNormal);
  }
  if (m_pSignal) m_pSignal->SignalDeviceOn();
}

void CYRALumetView::OnTimer() {
  ++m_nStartTicks;
  if (m_nStartTicks < 2) return;
  m_stageTimer.stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_bWaitCursor = true;
  InitializeView();
}

void CYRALumetView::openSetupWindow(int slot, int camera, int openedFrom) {
  if (slot >= 0 && slot < kSetupWindows && m_pDlgLiveSet[slot])
    m_pDlgLiveSet[slot]->Open(camera, slot, openedFrom);
}

void CYRALumetView::placeChildWindows() {
  // The second window opens over most of the work area, centred, with room
  // left for its frame: its trend plot starts 635 pixels in, so a smaller
  // window leaves it no width.
  const QRect work(0, 0, m_nWorkRight, m_nWorkBottom);
  const QSize size(std::max(1, work.width() * 9 / 10), std::max(1, work.height() * 17 / 20));
  m_pDlgSubView->resize(size);
  m_pDlgSubView->move(work.center() - QPoint(size.width() / 2, size.height() / 2));
}

void CYRALumetView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_pLineStatus->setGeometry(0, 0, width(), kLineStatusHeight);
  fitChildWindowsToForm();
}

void CYRALumetView::SetLineStatus(const QString& text) {
  m_pLineStatus->setText(text);
  m_pLineStatus->setVisible(!text.isEmpty());
  m_pLineStatus->raise();
}

QString CYRALumetView::lineStatus() const { return m_pLineStatus->text(); }

void CYRALumetView::fitChildWindowsToForm() {
  if (m_pDlgList) m_pDlgList->FitIntoForm(height());
  if (m_pDlgView) m_pDlgView->FitIntoForm(height());
}

// A minimised main window counts as on the screen: a popup or a notice that
// shows brings it back (windoworder::keepInSight).
QRect CYRALumetView::popupArea() const {
  if (!isVisible() || !m_pDlgView) return {};
  // Below the information panel and the trend, over the grid and the lower
  // part of the camera list.
  const QRect below(0, m_pDlgView->y(), width(), height() - m_pDlgView->y());
  return QRect(mapToGlobal(below.topLeft()), below.size());
}

QRect CYRALumetView::noticeArea() const {
  if (!isVisible() || !m_pDlgView || !m_pDlgChart) return {};
  // Left of the trend, above the popups: the top of the camera list.
  const QRect free(0, 0, m_pDlgChart->x(), m_pDlgView->y());
  return QRect(mapToGlobal(free.topLeft()), free.size());
}

void CYRALumetView::InitializeView() {
  if (QWidget* top = window(); top != this) {
    windoworder::setMainWindow(top);
    windoworder::setNoticeArea([this] { return noticeArea(); });
    windoworder::showMaximised(*top);
  }

  // Every window exists, hidden, before the settings are read into them.
  m_pDlgList = new CDlgList(*this, this);
  m_pDlgList->hide();
  m_pDlgList->OnInitDialog();
  m_pDlgList->setSettingsLoader([this] { LoadSettings(); });
  m_pDlgList->setAddressDialog([this](int camera) {
    CDlgIPSet dlg(*this, camera, this);
    dlg.setUnlinkShown([this](int unlinked) {
      ShowUnlinked(unlinked);
      redrawGrid();
    });
    runWindowModal(dlg);
  });
  m_pDlgInfo = new CDlgInfo(*this, this);
  m_pDlgInfo->OnInitDialog();
  m_pDlgChart = new CDlgChart(*this, this);
  m_pDlgChart->hide();
  m_pDlgView = new CDlgView(*this, this);
  m_pDlgView->hide();
  m_pDlgView->setTrendWindow(m_pDlgChart);
  m_pDlgView->setDateFolderSource([this] { return dateTimeNames().date; });
  m_pDlgView->setSiemensLineSource([this](int line) -> std::optional<int> {
    if (line < 0 || line >= SiemensLineData::kLines) return std::nullopt;
    return m_SiemensLine.lines[size_t(line)].averageResult;
  });
  connect(m_pDlgView, &CDlgView::setupWindowRequested, this, &CYRALumetView::openSetupWindow);
  // It belongs to the main window and stays above it.
  m_pDlgSubView = new CDlgSubView(*this, this);
  m_pDlgSubView->hide();
  m_pDlgChart->setSecondPlot(m_pDlgSubView->plot());
  // Its shared buttons run the toolbar's own handlers.
  auto* subCommands = new CYRALumetApp(nullptr, m_pDlgSubView);
  connect(m_pDlgSubView, &CDlgSubView::commandRequested, subCommands, &CYRALumetApp::run);
  connect(m_pDlgSubView, &CDlgSubView::inspectionToggleConfirmed, this,
          [this] { SetInspection(m_bInspection == 0); });
  connect(m_pDlgSubView, &CDlgSubView::setupWindowRequested, this, &CYRALumetView::openSetupWindow);
  m_pDlgList->setRepaintWindows(m_pDlgView, m_pDlgSubView);
  for (auto*& setup : m_pDlgLiveSet) setup = new CDlgLiveSet(*this, this);
  // The alarm popups stand over the main window below the information panel
  // and the trend, clear of the toolbar and of the notices' place.
  const auto popups = std::make_shared<PopupCascade>([this] { return popupArea(); });
  for (int i = 0; i < m_nCameraCount; ++i) {
    m_pLive[i] = new CDlgLive(i, this);
    m_pLive[i]->m_pRecorder = std::make_unique<CameraRecorder>();
    m_pLive[i]->OnInitDialog();
    // The unit owns its popup and deletes it before the windows go.
    m_pLive[i]->m_pPopup = std::make_unique<CDlgPopUp>(*m_pLive[i], *this, popups);
    // An unlinked camera's titles turn grey in the grids.
    connect(m_pLive[i], &CDlgLive::cellTitlesGrey, this, [this](int mainCell, int subCell) {
      if (CSSPNCtrl* title = m_pDlgView ? m_pDlgView->titlePanel(mainCell) : nullptr)
        title->setBackColor(darktheme::kBackground);
      if (CSSPNCtrl* title = m_pDlgSubView ? m_pDlgSubView->titlePanel(subCell) : nullptr)
        title->setBackColor(darktheme::kBackground);
    });
  }
  placeChildWindows();

  m_pTabGroup = new QTabBar(this);
  m_pTabGroup->setExpanding(false);
  m_pTabGroup->setGeometry(605, 210, m_nWorkRight - 610, 25);
  m_pTabGroup->hide();
  connect(m_pTabGroup, &QTabBar::currentChanged, this, &CYRALumetView::OnTcnSelchangeTab);

  LoadSettings();
  FillGroupTabs();
  m_pDlgChart->RebuildChannels();
  m_pDlgView->SetLayout(m_nLayoutCode);
  fitChildWindowsToForm();
  m_pDlgList->FillCameraList(m_nShiftEnd, 0);

  if (m_bAutoLink) {
    QTimer::singleShot(kAutoLinkWaitMs, this, [this] {
      if (m_bShutDown) return;
      LinkAll();
      QTimer::singleShot(kInspectionWaitMs, this, [this] {
        if (m_bShutDown) return;
        SetInspection(true);
        startServers();
      });
    });
    return;
  }
  startServers();
}

void CYRALumetView::startServers() {
  // A port that cannot be bound leaves the system without that server, silently.
  m_pServer = new CSeverSock(this);
  connect(m_pServer, &CSeverSock::linkAccepted, this, &CYRALumetView::OnLinkAccepted);
  if (const auto port = settingPort(m_nServerPort)) m_pServer->Listen(*port);

  startLineServer();

  if (m_bSubOpen) ToggleSubView();
  finishStartup();
}

void CYRALumetView::startLineServer() {
  m_pServer2 = new CSeverSock2(this);
  connect(m_pServer2, &CSeverSock2::lineAccepted, this, &CYRALumetView::OnLineAccepted);
  m_pServer2->Listen(m_ports.lineServer);
}

void CYRALumetView::finishStartup() {
  m_pDlgList->show();
  m_pDlgInfo->show();
  m_pDlgChart->show();
  m_pDlgView->show();
  m_pTabGroup->show();
  delete m_pDlgIntro;
  m_pDlgIntro = nullptr;
  if (m_bWaitCursor) {
    QApplication::restoreOverrideCursor();
    m_bWaitCursor = false;
  }
  m_bStarted = true;
  emit startupFinished();
  TellRefusedRecordRoot();
}

void CYRALumetView::LoadSettings() {
  LoadMainSettings(*this, m_strIniPath);
  const QString pw2 = profileString(m_strIniPath, kSet, QStringLiteral("PW2"));
  if (!pw2.isEmpty()) m_strPW2 = pw2;
  // During start-up the box waits until every window is shown.
  if (m_bStarted) TellRefusedRecordRoot();
}

void CYRALumetView::TellRefusedRecordRoot() {
  if (m_strRefusedRecordRoot.isEmpty() || m_bRootRefusalTold) return;
  m_bRootRefusalTold = true;
  const QString root = recordRoot();
  // Found by the program itself, in answer to nobody: a notice, which
  // neither blocks the main window nor takes the keyboard.
  notify({QStringLiteral("record-root"),
          m_nLang == 0
              ? QStringLiteral("The record folder %1 cannot be used here; %2 is used instead.")
                    .arg(m_strRefusedRecordRoot, root)
              : QStringLiteral("저장 경로 %1 을(를) 사용할 수 없어 %2 에 저장합니다.")
                    .arg(m_strRefusedRecordRoot, root),
          true, m_nLang});
}

bool CYRALumetView::SetLevel1Password(const QString& typed) {
  const QString stored = typed.isEmpty() ? QString() : password::hash(typed);
  if (!typed.isEmpty() && stored.isEmpty()) return false;  // hashing failed: keep the old one
  // A password that is not in the file would be gone at the next start.
  if (!writeProfileString(m_strIniPath, kSet, QStringLiteral("PW"), stored)) return false;
  m_strPW = stored;
  return true;
}

void CYRALumetView::RehashLevel1Password() {
  if (m_strPW.isEmpty() || password::isHashed(m_strPW)) return;
  const QString stored = password::formForSaving(m_strPW);
  if (stored.isEmpty()) return;
  m_strPW = stored;
  writeProfileString(m_strIniPath, kSet, QStringLiteral("PW"), stored);
}

void CYRALumetView::Shutdown() {
  if (m_bShutDown) return;
  m_bShutDown = true;
  m_stageTimer.stop();
  if (m_bWaitCursor) {
    QApplication::restoreOverrideCursor();
    m_bWaitCursor = false;
  }
  endLinkWaitCursor();

  delete m_pDlgIntro;
  m_pDlgIntro = nullptr;

  // The set-up windows read the units on their redraw: they go before them.
  for (auto*& setup : m_pDlgLiveSet) {
    delete setup;
    setup = nullptr;
  }
  // Then the units: their ticks and workers draw into the grid, the second
  // window and their popups, so those must outlive every unit.
  // Each unit stops its worker and link, then leaves the table itself, under
  // the lock that a mirror's worker reads the table with.
  for (int i = 0; i < m_nCameraCount; ++i) delete m_pLive[i];
  m_pAlarmOutputs = nullptr;
  delete m_pDlgChart;
  m_pDlgChart = nullptr;
  delete m_pDlgList;
  m_pDlgList = nullptr;
  delete m_pDlgInfo;
  m_pDlgInfo = nullptr;
  delete m_pDlgView;
  m_pDlgView = nullptr;
  delete m_pDlgSubView;
  m_pDlgSubView = nullptr;

  delete m_pSms;
  m_pSms = nullptr;

  // The connection closes on its own thread; the wait for it comes last, so
  // that a server that does not answer holds back none of the plant below.
  const auto databaseAsked = std::chrono::steady_clock::now();
  if (m_pDatabase) m_pDatabase->RequestStop();
  m_Db.m_bConnected = 0;

  for (int i = 0; i < kLinkSlots; ++i) {
    if (m_pLinkSlot[i] && m_pServer) m_pServer->CloseClient(i);
    m_pLinkSlot[i] = nullptr;
  }
  delete m_pServer;
  m_pServer = nullptr;
  m_pLineClient = nullptr;
  delete m_pServer2;  // closes its client
  m_pServer2 = nullptr;
  dropClient(m_pSiemensClient);

  switchPlcOffAndClose();
  m_ComPort.ClosePort();
  dropClient(m_pCheckerClient);

  if (m_pLamp) m_pLamp->Close();
  if (m_pSignal) m_pSignal->SignalDeviceOff();

  awaitDatabaseStop(databaseAsked);
  m_pDatabase.reset();

  if (g_pMainView == this) g_pMainView = nullptr;
  if (g_pViewRecord == this) g_pViewRecord = nullptr;
}

void CYRALumetView::StopForExit() {
  if (m_bShutDown) return;
  m_bShutDown = true;
  m_stageTimer.stop();
  // As in the shutdown: the database closes on its own thread meanwhile, and
  // the wait for it comes last, so that a server that does not answer holds
  // back none of the plant. The outputs go off first of all, before the
  // cameras' stops, which may log.
  const auto databaseAsked = std::chrono::steady_clock::now();
  if (m_pDatabase) m_pDatabase->RequestStop();
  switchPlcOffAndClose();
  if (m_pLamp) m_pLamp->Close();
  if (m_pSignal) m_pSignal->SignalDeviceOff();
  for (int i = 0; i < m_nCameraCount; ++i)
    if (m_pLive[i]) m_pLive[i]->StopLink();
  awaitDatabaseStop(databaseAsked);
  if (g_pMainView == this) g_pMainView = nullptr;
}

void CYRALumetView::awaitDatabaseStop(std::chrono::steady_clock::time_point askedAt) {
  if (!m_pDatabase) return;
  // A thread the server still holds is left to end by itself: it owns
  // everything it uses, and the window thread never waits on a peer for longer.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      askedAt + kDatabaseStopWait - std::chrono::steady_clock::now());
  m_bDatabaseThreadHeld = !m_pDatabase->Stop(std::max(left, std::chrono::milliseconds(0)));
}

void CYRALumetView::StopAtProcessEnd(int exitCode) {
  CYRALumetView* view = g_pMainView;
  if (!view || QThread::currentThread() != view->thread()) return;
  view->StopForExit();
  if (!view->databaseThreadHeld()) return;
  // What is left of the exit would close the connection from under the
  // thread that the server holds inside the driver: wait for the driver's
  // lock, then crash that thread once the server answers.
  processlog::flush(processlog::kExitWait);
  std::fflush(nullptr);
  ::_exit(exitCode);
}

void CYRALumetView::dropClient(CClientSock*& client) {
  if (!client) return;
  client->disconnect(this);
  client->CloseAfterWrites();
  delete client;
  client = nullptr;
}

void CYRALumetView::switchPlcOffAndClose() {
  // Nothing watches the outputs once the program has gone: coils 0 to 7 go
  // off, also on a connection that Link is still making once it stands.
  if (m_pPlcClient) {
    m_pPlcClient->disconnect(this);  // Link's own all-off is this one now
    m_pPlcClient->StandWithin(kPlcStandWait);
    PlcWriteCoil(false, 0);
  }
  m_plcCoils.flushNow();
  // Closed so that the frames reach the module: the end of the process would
  // reset a connection with replies still unread, and a reset can lose them.
  dropClient(m_pPlcClient);
}

void CYRALumetView::abandonPlc() {
  m_plcCoils.discard();
  if (!m_pPlcClient) return;
  m_pPlcClient->disconnect(this);
  m_pPlcClient->Abandon();
  delete m_pPlcClient;
  m_pPlcClient = nullptr;
}

void CYRALumetView::unlinkPlc() {
  if (!m_pPlcClient) return;
  const QPointer<CClientSock> client = std::exchange(m_pPlcClient, nullptr);
  client->disconnect(this);
  // An all-off that went out whole reaches the module however late it reads
  // it; only frames that never left are dropped with a reset.
  m_plcCoils.closeAfterSequence(client, [client](bool allWritten) {
    if (!client) return;
    if (allWritten) return client->FinishAfterWrites();
    client->Abandon();
    delete client.data();
  });
}

void CYRALumetView::watchClient(CClientSock* socket) {
  connect(socket, &CClientSock::received, this, &CYRALumetView::OnSocketReceive);
  connect(socket, &CClientSock::closedByPeer, this, &CYRALumetView::OnLinkClosed);
}

void CYRALumetView::LinkAll() {
  if (!m_bLinkWaitCursor) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_bLinkWaitCursor = true;
  }
  if (m_Db.m_bUse) ConnectDatabase();
  auto cameras = std::make_shared<std::vector<int>>();
  for (int i = 0; i < m_nCameraCount; ++i) {
    CDlgLive* unit = m_pLive[i];
    if (!unit || unit->m_nPort == 0 || unit->m_strIP.isEmpty()) continue;
    m_bLink[i] = 1;
    cameras->push_back(i);
  }
  RelinkSlice(++m_nLinkGeneration, std::move(cameras), 0);

  delete m_pSms;
  m_pSms = nullptr;
  const auto smsPort = settingPort(m_Sms.m_nPort);
  if (m_Sms.m_bUse && m_Sms.m_nPort != 0 && smsPort) {
    m_pSms = new CUdpSMS(this);
    m_pSms->Create(*smsPort);
  }

  // abort() releases a socket at once, so the old connection needs no wait.
  if (m_bPlcUse) connectPlc(false);

  if (m_bSiemensUse) {
    dropClient(m_pSiemensClient);
    if (!m_strSiemensIP.isEmpty()) {
      m_pSiemensClient = new CClientSock(this);
      watchClient(m_pSiemensClient);
      m_pSiemensClient->ConnectTo(m_strSiemensIP, m_ports.siemens);
    }
    m_SiemensLine.ResetCycles();
  }

  if (m_pDlgInfo) m_pDlgInfo->restartPageShift();
  if (m_pDlgChart) m_pDlgChart->RebuildChannels();

  if (m_nMeterPort != 0) m_ComPort.OpenPort(m_nMeterPort);

  dropClient(m_pCheckerClient);
  m_pCheckerClient = new CClientSock(this);
  watchClient(m_pCheckerClient);
  if (const auto port = settingPort(m_nCheckerPort))
    m_pCheckerClient->ConnectTo(m_strCheckerIP, *port);

  if (m_pDlgInfo) m_pDlgInfo->setPlcLinked(false);
}

void CYRALumetView::connectPlc(bool abandonOld) {
  if (abandonOld) {
    abandonPlc();
  } else {
    // The frames of this second go out on the connection they were meant for.
    m_plcCoils.flushNow();
    dropClient(m_pPlcClient);
  }
  // A new connection is silent from its making, however long the old one was.
  m_nPlcSilence = 0;
  if (m_strPlcIP.isEmpty()) return;
  m_pPlcClient = new CClientSock(this);
  watchClient(m_pPlcClient);
  // The outputs go off once the module has answered the connect; frames
  // written earlier would wait in a socket that may never connect.
  connect(m_pPlcClient, &QAbstractSocket::connected, this, [this] { PlcWriteCoil(false, 0); });
  m_pPlcClient->ConnectTo(m_strPlcIP, m_ports.plc);
}

void CYRALumetView::RelinkSlice(int generation, std::shared_ptr<const std::vector<int>> cameras,
                                size_t from) {
  // A camera takes about a millisecond to relink (sockets, threads, buffers):
  // all 200 in one handler would hold the window for a fifth of a second, so
  // the cameras go a slice per event-loop turn. A later Link, Unlink or the
  // shutdown drops the slices still to come.
  if (m_bShutDown || generation != m_nLinkGeneration) return;
  const size_t end = std::min(cameras->size(), from + kCamerasPerLinkSlice);
  for (size_t k = from; k < end; ++k)
    if (CDlgLive* unit = m_pLive[(*cameras)[k]]) unit->Relink();
  if (end < cameras->size())
    QTimer::singleShot(0, this,
                       [this, generation, cameras, end] { RelinkSlice(generation, cameras, end); });
  else
    endLinkWaitCursor();
}

void CYRALumetView::endLinkWaitCursor() {
  if (!m_bLinkWaitCursor) return;
  QApplication::restoreOverrideCursor();
  m_bLinkWaitCursor = false;
}

void CYRALumetView::Unlink() {
  ++m_nLinkGeneration;  // the slices still to come are dropped, and with them Link's cursor
  endLinkWaitCursor();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (int i = 0; i < m_nCameraCount; ++i) {
    CDlgLive* unit = m_pLive[i];
    if (!unit || !unit->m_bConnected) continue;
    unit->StopLink();
    ShowUnlinked(i);
    m_bLink[i] = 0;
    unit->m_bCheckerIdle = 1;
  }
  // Nothing is painted while this loop runs: one repaint shows every cell.
  redrawGrid();
  // The plant keeps its outputs: the link is closed, not switched off (an
  // all-off already under way is one step, and ends first).
  unlinkPlc();
  m_ComPort.ClosePort();
  delete m_pSms;
  m_pSms = nullptr;
  QApplication::restoreOverrideCursor();
}

void CYRALumetView::ShowUnlinked(int camera) {
  if (m_pDlgView) m_pDlgView->ShowUnlinked(camera);
  if (m_pDlgSubView) m_pDlgSubView->ShowUnlinked(camera);
}

void CYRALumetView::SetInspection(bool on) {
  m_bInspection = on ? 1 : 0;
  if (m_pDlgInfo) m_pDlgInfo->setInspection(on);
  if (!on) return;
  // The checker counts as off for every connected camera, so its next alarm
  // switches the checker on.
  for (CDlgLive* unit : m_pLive) {
    if (unit && unit->m_bConnected) unit->m_bCheckerIdle = 1;
  }
}

void CYRALumetView::ToggleSubView() {
  if (!m_pDlgSubView) return;
  if (m_pDlgSubView->isVisible()) {
    m_pDlgSubView->hide();
    writeProfileString(m_strIniPath, kSet, QStringLiteral("SUBOPEN"), QStringLiteral("0"));
    return;
  }
  m_pDlgSubView->setLayoutCode(m_pDlgView ? m_pDlgView->layoutCode() : m_nLayoutCode);
  m_pDlgSubView->show();
  writeProfileString(m_strIniPath, kSet, QStringLiteral("SUBOPEN"), QStringLiteral("1"));
}

void CYRALumetView::FillGroupTabs() {
  if (!m_pTabGroup) return;
  // Rebuilding the tabs must not move the grid's group filter.
  const QSignalBlocker quiet(m_pTabGroup);
  while (m_pTabGroup->count() > 0) m_pTabGroup->removeTab(0);
  auto add = [this](const QString& text, int group) {
    const int index = m_pTabGroup->addTab(text);
    m_pTabGroup->setTabData(index, group);
  };
  add(QStringLiteral("ALL"), 0);
  add(m_strGroupName[1], 1);
  for (int g = 2; g < kGroupNames; ++g) {
    if (!m_strGroupName[g].isEmpty()) add(m_strGroupName[g], g);
  }
}

void CYRALumetView::OnTcnSelchangeTab(int index) {
  if (!m_pTabGroup || index < 0) return;
  if (!m_pDlgView) return;
  m_pDlgView->SetGroupFilter(m_pTabGroup->tabData(index).toInt());
  redrawGrid();
}

void CYRALumetView::SetGridLayout(int code) {
  if (m_pDlgView) m_pDlgView->SetLayout(code);
}

void CYRALumetView::HideSetupWindows() {
  for (int j = 0; j < kSetupWindows; ++j) {
    // A slot taken by a window that is not on screen (minimised, or hidden
    // some other way) is freed too, so no slot is ever lost.
    if (m_pDlgLiveSet[j] && m_pDlgLiveSet[j]->isVisible()) m_pDlgLiveSet[j]->hide();
    m_bSetupInUse[j] = 0;
  }
}

void CYRALumetView::PlcWriteCoil(bool on, int coil) {
  if (on)
    m_plcCoils.switchOn(m_pPlcClient, coil);
  else
    m_plcCoils.switchAllOff(m_pPlcClient);
}

void CYRALumetView::redrawGrid() {
  if (m_pDlgView) m_pDlgView->repaint();
  if (m_pDlgSubView && m_pDlgSubView->isVisible()) m_pDlgSubView->repaint();
}

void CYRALumetView::OnLinkAccepted(int slot) {
  if (slot < 0 || slot >= kLinkSlots || m_pLinkSlot[slot] || !m_pServer) return;
  CClientSock* client = m_pServer->client(slot);
  if (!client) return;
  m_pLinkSlot[slot] = client;
  client->setSlot(slot);
  watchClient(client);
  if (m_pDlgInfo) m_pDlgInfo->setPlcLinked(true);
}

void CYRALumetView::OnLinkClosed(int slot) {
  if (slot < 0 || slot >= kLinkSlots) return;
  m_pLinkSlot[slot] = nullptr;
  if (m_pServer) m_pServer->CloseClient(slot);
}

void CYRALumetView::OnLineAccepted() {
  if (!m_pServer2) return;
  CClientSock* client = m_pServer2->client();
  if (!client || m_pLineClient == client) return;
  m_pLineClient = client;
  watchClient(client);
  // The device's orderly close is its last sign of life, as a read is.
  connect(client, &CClientSock::closedByPeer, this, [this] { m_nLineSilence = 0; });
  if (m_pDlgInfo) m_pDlgInfo->setPlcLinked(true);
}

void CYRALumetView::OnSocketReceive(int slot) {
  // What the PLC module and the checker device send is read and dropped; the
  // PLC answering is its sign of life, and only that: another socket's notice
  // says nothing about the PLC.
  if (m_pPlcClient && m_pPlcClient->isOpen() && !m_pPlcClient->readAll().isEmpty())
    m_nPlcSilence = 0;
  // A Modbus client's register read. Everything waiting is taken at once,
  // since no further notice comes for what stays behind; only the first
  // request in it is answered.
  if (slot >= 0 && slot < kLinkSlots && m_pLinkSlot[slot]) {
    CClientSock* client = m_pLinkSlot[slot];
    const QByteArray reply = ModbusRegisterReply(client->readAll(), [this](int camera, int roi) {
      return RoiReadingOf(*this, camera, roi);
    });
    if (!reply.isEmpty()) client->write(reply);
  }
  if (m_pCheckerClient && m_pCheckerClient->isOpen()) m_pCheckerClient->readAll();
  // Nothing the controller sends means anything here, but left unread it
  // piles up in the socket's buffer without end; it is counted and dropped.
  if (m_pSiemensClient)
    m_nSiemensBytesDropped +=
        std::max<qint64>(0, m_pSiemensClient->skip(m_pSiemensClient->bytesAvailable()));
  ReadInputLine();
}

int CYRALumetView::connectedCameraCount() const {
  int n = 0;
  for (const CDlgLive* unit : m_pLive) {
    if (unit && unit->m_bConnected) ++n;
  }
  return n;
}

void CYRALumetView::pageMainGridBack(int step) {
  if (m_pDlgView) m_pDlgView->PageBack(step);
}

bool CYRALumetView::pageMainGridForward(int step) {
  return m_pDlgView ? m_pDlgView->PageForward(step) : true;
}

void CYRALumetView::pageSubGridForward(int step) {
  if (m_pDlgSubView) m_pDlgSubView->PageForward(step);
}

void CYRALumetView::returnGridsToFirstPage() {
  if (m_pDlgView) {
    m_pDlgView->SetGroupFilter(m_pDlgView->groupFilter());
    redrawGrid();
  }
  if (m_pDlgSubView) m_pDlgSubView->OnCbnSelchangeGroup(m_pDlgSubView->groupFilter());
}

// The set-up windows' plots join here once they exist.
void CYRALumetView::clearTrendPlots() {
  if (m_pDlgSubView) m_pDlgSubView->plot()->clearData();
  if (m_pDlgChart) m_pDlgChart->plot()->clearData();
  for (CDlgLiveSet* setup : m_pDlgLiveSet)
    if (setup) setup->plot()->clearData();
}
