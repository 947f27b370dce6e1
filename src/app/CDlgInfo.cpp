#include "app/CDlgInfo.h"

#include <QFont>
#include <algorithm>

#include "app/InfoPanelField.h"
#include "app/InfoPanelHost.h"
#include "app/RecordTree.h"
#include "monitor/DarkTheme.h"
#include "platform/MessageService.h"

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
  secondTimer_.setSingleShot(true);
  diskTimer_.setSingleShot(true);
  connect(&secondTimer_, &QTimer::timeout, this, &CDlgInfo::onSecondTick);
  connect(&diskTimer_, &QTimer::timeout, this, &CDlgInfo::onDiskWatch);
  connect(&pageShiftTimer_, &QTimer::timeout, this, &CDlgInfo::onPageShift);
  buildItems();
  hide();
}

CDlgInfo::~CDlgInfo() {
  secondTimer_.stop();
  diskTimer_.stop();
  pageShiftTimer_.stop();
}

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

  buttonBack_ = field({5, 140, 240, 85}, QString());
  const std::array<QString, 4> captions = {QStringLiteral("＜"), QStringLiteral("≪"),
                                           QStringLiteral("＞"), QStringLiteral("≫")};
  QFont buttonFont(kButtonFont);
  buttonFont.setPointSize(16);
  for (int i = 0; i < 4; ++i) {
    auto* b = field({11 + i * 59, 150, 52, 65}, captions[size_t(i)]);
    b->setFont(buttonFont);
    b->setBackColor(kButtonFace);
    b->setForeColor(kDark);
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
  setGeometry(host_.workAreaRight() - 260, 5, 250, 230);
  secondTimer_.start(kFirstTickMs);
  diskTimer_.start(kFirstDiskWatchMs);
}

void CDlgInfo::restartPageShift() {
  pageShiftTimer_.stop();
  if (!host_.autoPageShift()) return;
  // 0 or a negative period would fire on every pass of the event loop.
  const int seconds = std::clamp(host_.pageShiftSeconds(), 1, kMaxPageShiftSeconds);
  pageShiftTimer_.start(seconds * 1000);
}

DateTimeNames CDlgInfo::dateTimeNames() const {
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
    std::lock_guard lock(namesLock_);
    m_strLongDate = QString::asprintf("%04d년%02d월%02d일", d.year(), d.month(), d.day());
    m_strDate = today;
    m_strTime = QString::asprintf("%02d%02d%02d", t.hour(), t.minute(), t.second());
  }
  host_.publishDateTimeNames(dateTimeNames());

  if (m_strPrevDate != today) {
    const QString root = host_.recordRoot();
    RemoveEmptyFolders(root, today);
    m_strPrevDate = today;
    recordtree::CreateRecordFolders(root, today);
    host_.clearTrendPlots();
  }

  clock_field_->setCaption(clockText(now));
  linkCount_->setCaption(QString::number(host_.connectedCameraCount()));
  if (host_.nuvat()) clock_field_->setForeColor(kRed);

  host_.runPlantOutputs();

  secondTimer_.start(kTickMs);
}

std::optional<double> CDlgInfo::readFreePercent(const QString& root) const {
  if (root.isEmpty()) return std::nullopt;
  return freePercent(diskQuery_(root));
}

QString CDlgInfo::diskStillLowQuestion() {
  return QStringLiteral(
      "User, Always파일을 자동으로 삭제했으나 하드용량이 부족합니다. Event Data를 지우시겠습니까?");
}

QString CDlgInfo::diskStillLowNotice() {
  return QStringLiteral("그래도 용량이 부족합니다 확인 바랍니다.");
}

void CDlgInfo::onDiskWatch() {
  diskTimer_.stop();  // stays stopped while a question is open

  const QString root = recordtree::normalisedRoot(host_.recordRoot());
  const double limit = host_.eraseBelowPercent();
  std::optional<double> percent = readFreePercent(root);
  // Unknown figures erase nothing: an unreadable volume is no reason to delete.
  if (percent && *percent <= limit) {
    hard_->setForeColor(kRed);
    if (host_.autoErase()) {
      EraseAlwaysUserFiles(root);
      percent = readFreePercent(root);
      if (percent && *percent <= limit &&
          messageBox(diskStillLowQuestion(), QString(), MsgButtons::OkCancel, MsgIcon::Question) ==
              MsgAnswer::Ok) {
        EraseEventFiles(root);
        percent = readFreePercent(root);
        if (percent && *percent <= limit) messageBox(diskStillLowNotice());
      }
    }
  } else {
    hard_->setForeColor(kWhite);
  }
  hard_->setCaption(percent ? QString::asprintf("%.1f%%", *percent) : QStringLiteral("-"));

  diskTimer_.start(kDiskWatchMs);
}

void CDlgInfo::onPageShift() {
  const int step = host_.pageStep();
  if (m_bPageEnd == 0) {
    const bool lastPage = host_.pageMainGridForward(step);
    host_.pageSubGridForward(step);
    if (lastPage) m_bPageEnd = 1;
  } else {
    host_.returnGridsToFirstPage();
    m_bPageEnd = 0;
  }
}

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

void CDlgInfo::RemoveEmptyFolders(const QString& root, const QString& today) {
  recordtree::removeEmptyFolders(root, {today});
}

QStringList CDlgInfo::sparedDays() const {
  const QDateTime now = clock_();
  QStringList days{dateName(now.date())};
  const QString named = dateTimeNames().date;
  if (!named.isEmpty() && !days.contains(named)) days << named;
  if (now.time().msecsSinceStartOfDay() < kOpenRecordingGraceSecs * 1000) {
    days << dateName(now.date().addDays(-1));
  }
  return days;
}

void CDlgInfo::EraseAlwaysUserFiles(const QString& root) {
  recordtree::eraseRecordings(root, {recordtree::kAlways, recordtree::kUser}, sparedDays());
}

void CDlgInfo::EraseEventFiles(const QString& root) {
  recordtree::eraseRecordings(root, {recordtree::kEvent}, sparedDays());
}
