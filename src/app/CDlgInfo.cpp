/*
 * Drives the panel from timers on the user-interface thread and leaves the slow folder work to the
 * worker behind housekeeper_. A tick stores the new names, gives them to the host once readyDate_
 * matches, and on a change of date queues the folder jobs, whose result comes back through
 * onDayFoldersReady. The disk watch is a chain: worker jobs measure and erase, then post their
 * figures with postToUi to onAlwaysUserErased, onEventsErased or finishDiskWatch. diskRunning_
 * spans that chain, and only finishDiskWatch arms the next watch. Nothing runs until OnInitDialog
 * has started the timers.
 */
#include "app/CDlgInfo.h"

#include <QFont>
#include <algorithm>

#include "app/InfoPanelField.h"
#include "app/InfoPanelHost.h"
#include "app/RecordTree.h"
#include "monitor/DarkTheme.h"
#include "platform/MessageService.h"
#include "platform/UiHandoff.h"

namespace {

constexpr quint32 kDark = darktheme::kBackground;
constexpr quint32 kText = darktheme::kText;
constexpr quint32 kRed = 0x0000FF;
constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kButtonFace = 0xF0F0F0;
constexpr quint32 kButtonPressed = 0x787878;

constexpr int kFirstTickMs = 33;
constexpr int kFirstDiskWatchMs = 66;
constexpr int kTickMs = 1000;
constexpr int kDiskWatchMs = 10000;
// The cap keeps the milliseconds within an int: 86,400 s times 1000 is 86,400,000, far below
// 2,147,483,647.
constexpr int kMaxPageShiftSeconds = 24 * 3600;
// A recording segment is at most 1080 passes (about 72 s at the camera tick);
// an hour leaves room for a slow worker.
constexpr int kOpenRecordingGraceSecs = 3600;

const QString kTahoma = QStringLiteral("Tahoma");
const QString kButtonFont = QStringLiteral("휴먼둥근헤드라인");

}  // namespace

CDlgInfo::CDlgInfo(InfoPanelHost& host, QWidget* parent)
    : QWidget(parent),
      host_(host),
      clock_([] { return QDateTime::currentDateTime(); }),
      diskQuery_(&queryDiskSpace) {
  // These two timers fire once and are armed again by the last step of their own run. The page
  // shift timer stays repeating, as onPageShift never restarts it.
  secondTimer_.setSingleShot(true);
  diskTimer_.setSingleShot(true);
  connect(&secondTimer_, &QTimer::timeout, this, &CDlgInfo::onSecondTick);
  connect(&diskTimer_, &QTimer::timeout, this, &CDlgInfo::onDiskWatch);
  connect(&pageShiftTimer_, &QTimer::timeout, this, &CDlgInfo::onPageShift);
  buildItems();
  hide();
}

CDlgInfo::~CDlgInfo() {
  // Before anything the jobs hand their results to goes: a walk in progress
  // is abandoned between folders.
  housekeeper_.stop();
  secondTimer_.stop();
  diskTimer_.stop();
  pageShiftTimer_.stop();
}

// Lays the items out in fixed pixels for the 250 x 230 window; the lowest item ends at y = 225.
// All of them are children of the panel, so Qt deletes them with it.
void CDlgInfo::buildItems() {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, InfoPanelField::toColor(kDark));
  pal.setColor(QPalette::WindowText, InfoPanelField::toColor(kText));
  setPalette(pal);

  QFont tahoma(kTahoma);
  tahoma.setBold(true);
  auto field = [&](const QRect& r, const QString& caption) {
    auto* f = new InfoPanelField(this);
    f->setFont(tahoma);
    f->setGeometry(r);
    f->setCaption(caption);
    return f;
  };
  auto label = [&](const QRect& r, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  };

  clock_field_ = field({5, 5, 240, 30}, QString());
  label({5, 40, 50, 24}, QStringLiteral("LINK: "));
  linkCount_ = field({55, 40, 65, 24}, QStringLiteral("0"));
  label({120, 40, 55, 24}, QStringLiteral("HARD: "));
  hard_ = field({175, 40, 70, 24}, QStringLiteral("100%"));
  label({5, 70, 50, 24}, QStringLiteral("DB:"));
  database_ = field({55, 70, 65, 24}, QStringLiteral("-"));
  label({120, 70, 55, 24}, QStringLiteral("S-PLC:"));
  plc_ = field({175, 70, 70, 24}, QStringLiteral("-"));
  inspection_ = field({5, 100, 240, 30}, QString());

  // Made before the buttons because a later child lies above an earlier one; made after them, it
  // would cover them and take their mouse presses.
  buttonBack_ = field({5, 140, 240, 85}, QString());
  const std::array<QString, 4> captions = {QStringLiteral("＜"), QStringLiteral("≪"),
                                           QStringLiteral("＞"), QStringLiteral("≫")};
  QFont buttonFont(kButtonFont);
  buttonFont.setPointSize(16);
  for (int i = 0; i < 4; ++i) {
    // The buttons start at x = 11, 70, 129 and 188, and the last ends at 240, inside the backing
    // field's right edge at 245.
    auto* b = field({11 + i * 59, 150, 52, 65}, captions[size_t(i)]);
    b->setFont(buttonFont);
    b->setBackColor(kButtonFace);
    b->setForeColor(kDark);
    // The index doubles as the PageButton value, so the captions must stay in the order of that
    // enum; pageButtonField finds the field by the same cast.
    const auto button = static_cast<PageButton>(i);
    connect(b, &InfoPanelField::mouseDown, this, [this, button] { pageButtonDown(button); });
    connect(b, &InfoPanelField::mouseUp, this, [this, button] { pageButtonUp(button); });
    buttons_[size_t(i)] = b;
  }
}

InfoPanelField* CDlgInfo::pageButtonField(PageButton button) const {
  return buttons_[static_cast<size_t>(button)];
}

void CDlgInfo::OnInitDialog() {
  // On a work area 1920 wide, x is 1660 and the panel ends at 1910, 10 pixels short of the edge.
  setGeometry(host_.workAreaRight() - 260, 5, 250, 230);
  secondTimer_.start(kFirstTickMs);
  diskTimer_.start(kFirstDiskWatchMs);
}

void CDlgInfo::restartPageShift() {
  // Stopped before the setting is read, so a shift that was switched off ends here and a running
  // one begins a full new period.
  pageShiftTimer_.stop();
  if (!host_.autoPageShift()) return;
  // 0 or a negative period would fire on every pass of the event loop.
  const int seconds = std::clamp(host_.pageShiftSeconds(), 1, kMaxPageShiftSeconds);
  pageShiftTimer_.start(seconds * 1000);
}

DateTimeNames CDlgInfo::dateTimeNames() const {
  // The copy is built while the lock is held; without it a reader could pair the new date with the
  // last time of the old day.
  std::lock_guard lock(namesLock_);
  return {m_strDate, m_strTime, m_strLongDate};
}

QString CDlgInfo::clockText(const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  return QString::asprintf("%d/%02d/%02d   %02d:%02d:%02d ", d.year(), d.month(), d.day(), t.hour(),
                           t.minute(), t.second());
}

QString CDlgInfo::dateName(const QDate& date) {
  // Zero padding keeps the name at eight digits for four-digit years: month 3 and day 5 give 0305.
  // Day changes are found by comparing these strings, and the folder jobs are given the same form.
  return QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day());
}

void CDlgInfo::setInspection(bool on) {
  inspection_->setCaption(on ? QStringLiteral("INSPECTION") : QString());
}

void CDlgInfo::setDatabaseLinked(bool on) {
  database_->setCaption(on ? QStringLiteral("LINK") : QStringLiteral("-"));
}

void CDlgInfo::setPlcLinked(bool on) {
  plc_->setCaption(on ? QStringLiteral("LINK") : QStringLiteral("-"));
}

void CDlgInfo::onSecondTick() {
  secondTimer_.stop();  // re-armed at the end, so ticks never overlap

  const QDateTime now = clock_();
  const QDate d = now.date();
  const QTime t = now.time();
  const QString today = dateName(d);
  {
    // Stored before the folders are asked for, because onDayFoldersReady compares its date with
    // these names. The lock covers just the three assignments, so camera workers wait only
    // briefly.
    std::lock_guard lock(namesLock_);
    m_strLongDate = QString::asprintf("%04d년%02d월%02d일", d.year(), d.month(), d.day());
    m_strDate = today;
    m_strTime = QString::asprintf("%02d%02d%02d", t.hour(), t.minute(), t.second());
  }
  // The recorders name files by these; a day whose folders are not made yet
  // would leave them writing nowhere, so they keep the last names they were
  // given (a date and time of one second) until the worker has made them.
  if (readyDate_ == today) host_.publishDateTimeNames(dateTimeNames());

  // m_strPrevDate starts empty, so the first tick after start-up also takes this branch. The test
  // is for a different date, not a later one, so a clock set back over midnight counts as a change
  // too.
  if (m_strPrevDate != today) {
    const QString root = host_.recordRoot();
    // Noted before the worker has done anything; otherwise the next tick would queue the same jobs
    // again.
    m_strPrevDate = today;
    // Today's folders first: the clean-up spares today's folder, so making
    // them before it leaves the same tree and the recorders get the new day
    // without waiting for the walk.
    housekeeper_.createDayFolders(root, today,
                                  [this](const QString& date) { onDayFoldersReady(date); });
    // Captures only copies, since the walk runs on the worker after this tick has returned and
    // must not read the panel's members.
    housekeeper_.run([root, today](const recordtree::KeepGoing& keepGoing) {
      RemoveEmptyFolders(root, today, keepGoing);
    });
    host_.clearTrendPlots();
  }

  clock_field_->setCaption(clockText(now));
  linkCount_->setCaption(QString::number(host_.connectedCameraCount()));
  if (host_.nuvat()) clock_field_->setForeColor(kRed);

  host_.runPlantOutputs();

  // The second counts from the end of the pass, so the period is slightly over 1000 ms and the
  // display may skip a second. No error builds up, as each tick reads the clock afresh.
  secondTimer_.start(kTickMs);
}

// If another midnight passed while the job waited, the names already hold a later day. The
// finished date is then recorded but nothing is published for it.
void CDlgInfo::onDayFoldersReady(const QString& date) {
  readyDate_ = date;
  // At once rather than at the next tick: recordings starting in between
  // already go to the new day.
  if (dateTimeNames().date == date) host_.publishDateTimeNames(dateTimeNames());
}

namespace {

// An empty root gives no figure and does not query the disk at all.
std::optional<double> readFreePercent(const DiskSpaceQuery& query, const QString& root) {
  if (root.isEmpty()) return std::nullopt;
  return freePercent(query(root));
}

// An unknown figure is not low. Reaching the limit exactly is: 10.0 percent free with a limit of
// 10.0 counts as low.
bool isLow(std::optional<double> percent, double limit) { return percent && *percent <= limit; }

}  // namespace

QString CDlgInfo::diskStillLowQuestion() {
  return QStringLiteral(
      "User, Always파일을 자동으로 삭제했으나 하드용량이 부족합니다. Event Data를 지우시겠습니까?");
}

QString CDlgInfo::diskStillLowNotice() {
  return QStringLiteral("그래도 용량이 부족합니다 확인 바랍니다.");
}

void CDlgInfo::onDiskWatch() {
  diskTimer_.stop();  // stays stopped until the run's last step
  // A direct call during a run stops here with the timer off; the run in progress arms it again at
  // its end.
  if (diskRunning_) return;
  diskRunning_ = true;

  // The host and the clock are read here, on the user-interface thread, and the job gets copies.
  // It uses the panel only as the target of its posts.
  const QString root = recordtree::normalisedRoot(host_.recordRoot());
  const double limit = host_.eraseBelowPercent();
  const bool autoErase = host_.autoErase();
  const QStringList spared = sparedDays();
  housekeeper_.run([this, root, limit, autoErase, spared,
                    query = diskQuery_](const recordtree::KeepGoing& keepGoing) {
    std::optional<double> percent = readFreePercent(query, root);
    // Unknown figures erase nothing: an unreadable volume is no reason to delete.
    const bool low = isLow(percent, limit);
    // The colour is set once a run, before any erase.
    postToUi(this, [this, low] { hard_->setForeColor(low ? kRed : kWhite); });
    if (low && autoErase) {
      EraseAlwaysUserFiles(root, spared, keepGoing);
      // Measured again because the first figure dates from before the erase; this one decides
      // about the question and is the one displayed.
      percent = readFreePercent(query, root);
      const bool stillLow = isLow(percent, limit);
      postToUi(this, [this, percent, stillLow] { onAlwaysUserErased(percent, stillLow); });
      // onAlwaysUserErased carries the run on from here. Falling through would also post
      // finishDiskWatch and arm the timer while the question may still be open.
      return;
    }
    postToUi(this, [this, percent] { finishDiskWatch(percent); });
  });
}

// The question is asked only when space is still low, as the first test cuts the second off.
// Enough space, or any answer but OK, ends the run with event recordings untouched.
void CDlgInfo::onAlwaysUserErased(std::optional<double> percent, bool stillLow) {
  if (!stillLow || messageBox(diskStillLowQuestion(), QString(), MsgButtons::OkCancel,
                              MsgIcon::Question) != MsgAnswer::Ok) {
    finishDiskWatch(percent);
    return;
  }
  // Read afresh instead of passed on from the first job: the question may have stood open past
  // midnight or a settings change, and the spared days must fit the moment of this erase.
  const QString root = recordtree::normalisedRoot(host_.recordRoot());
  const double limit = host_.eraseBelowPercent();
  housekeeper_.run([this, root, limit, spared = sparedDays(),
                    query = diskQuery_](const recordtree::KeepGoing& keepGoing) {
    EraseEventFiles(root, spared, keepGoing);
    const std::optional<double> after = readFreePercent(query, root);
    const bool low = isLow(after, limit);
    postToUi(this, [this, after, low] { onEventsErased(after, low); });
  });
}

// The last step of the longest path. Space that is still low brings only the notice; another erase
// has to wait for the next watch.
void CDlgInfo::onEventsErased(std::optional<double> percent, bool stillLow) {
  if (stillLow) messageBox(diskStillLowNotice());
  finishDiskWatch(percent);
}

// Every path of the disk watch must end here, or diskRunning_ stays set and no later watch does
// anything. A figure of 12.34 shows as 12.3%, an unknown one as a dash.
void CDlgInfo::finishDiskWatch(std::optional<double> percent) {
  hard_->setCaption(percent ? QString::asprintf("%.1f%%", *percent) : QStringLiteral("-"));
  diskRunning_ = false;
  diskTimer_.start(kDiskWatchMs);
}

void CDlgInfo::onPageShift() {
  const int step = host_.pageStep();
  if (m_bPageEnd == 0) {
    // Only the main grid's answer decides about the end; the sub grid is moved along. The flag is
    // acted on at the next timeout, so the last page stays up for a full period before both grids
    // return to the first.
    const bool lastPage = host_.pageMainGridForward(step);
    host_.pageSubGridForward(step);
    if (lastPage) m_bPageEnd = 1;
  } else {
    host_.returnGridsToFirstPage();
    m_bPageEnd = 0;
  }
}

// Paging happens on the press; the release only restores the colour. m_bPageEnd is left alone, so
// paging by hand does not change what the automatic shift does next.
void CDlgInfo::pageButtonDown(PageButton button) {
  pageButtonField(button)->setBackColor(kButtonPressed);
  switch (button) {
    case PageButton::StepBack:
      host_.pageMainGridBack(1);
      break;
    case PageButton::ShiftBack:
      host_.pageMainGridBack(host_.pageStep());
      break;
    case PageButton::StepForward:
      host_.pageMainGridForward(1);
      break;
    case PageButton::ShiftForward:
      host_.pageMainGridForward(host_.pageStep());
      break;
  }
}

void CDlgInfo::pageButtonUp(PageButton button) {
  pageButtonField(button)->setBackColor(kButtonFace);
}

QStringList CDlgInfo::sparedDays() const {
  const QDateTime now = clock_();
  QStringList days{dateName(now.date())};
  // Just after midnight the stored names can be one tick behind the clock, so their day is spared
  // as well. They are empty before the first tick.
  const QString named = dateTimeNames().date;
  if (!named.isEmpty() && !days.contains(named)) days << named;
  // At 00:30 the day is 1,800,000 ms old, below 3,600,000, so yesterday is spared; from
  // 01:00:00.000 on it is not.
  if (now.time().msecsSinceStartOfDay() < kOpenRecordingGraceSecs * 1000) {
    days << dateName(now.date().addDays(-1));
  }
  return days;
}

void CDlgInfo::RemoveEmptyFolders(const QString& root, const QString& today,
                                  const recordtree::KeepGoing& keepGoing) {
  recordtree::removeEmptyFolders(root, {today}, keepGoing);
}

// Event recordings are left out because their erase first needs the operator's consent in
// onAlwaysUserErased.
void CDlgInfo::EraseAlwaysUserFiles(const QString& root, const QStringList& sparedDays,
                                    const recordtree::KeepGoing& keepGoing) {
  recordtree::eraseRecordings(root, {recordtree::kAlways, recordtree::kUser}, sparedDays,
                              keepGoing);
}

void CDlgInfo::EraseEventFiles(const QString& root, const QStringList& sparedDays,
                               const recordtree::KeepGoing& keepGoing) {
  recordtree::eraseRecordings(root, {recordtree::kEvent}, sparedDays, keepGoing);
}
