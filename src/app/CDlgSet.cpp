/*
 * Builds the settings window in code, fills it from the view's record and opens its controls
 * according to the login level. The constructor's order matters: the controls are built, the
 * window is measured with every section open, and only then does OnInitDialog fill the fields and
 * hide the unused ones. The "Use" handlers show or hide the fields of their section. Those for
 * SMS, DB and ΔT also flip the view's flag at once, and the login level is kept in the view as
 * well.
 */
#include "app/CDlgSet.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/CDlgPW.h"
#include "app/CYRALumetView.h"
#include "app/FieldLabels.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "platform/TextNumber.h"
#include "widgets/WindowOrder.h"

namespace {

// Packs the widgets to the left in one line, so several can share a form row. The layout makes
// them children of the new box; hiding them leaves the empty box in place unless it is tied to
// them through the follows helper.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> items) {
  auto* box = new QWidget(parent);
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : items) line->addWidget(w);
  line->addStretch();
  return box;
}

}  // namespace

CDlgSet::CDlgSet(CYRALumetView& view, QWidget* parent) : QDialog(parent), view_(view) {
  setWindowTitle(QString());
  buildControls();
  fixSizeForEverySection();
  OnInitDialog();
}

void CDlgSet::fixSizeForEverySection() {
  // Called before OnInitDialog hides anything: every section is open now.
  // The window keeps that size, so that a "Use" box neither moves the window
  // nor squeezes the other fields.
  layout()->activate();
  // Each section keeps that room too: a "Use" box that hides its fields
  // moves nothing in the other sections, which used to slide under the
  // pointer (the DB box moved the ΔT, SMS and PLC blocks).
  for (QGroupBox* box : findChildren<QGroupBox*>()) box->setMinimumSize(box->sizeHint());
  setFixedSize(layout()->totalSizeHint());
}

// Works in four stages: make the controls, lay them out in sections and columns, list them by
// login level, connect the signals. The later stages use the pointers set in the first, so a new
// control must be made before its section is built.
void CDlgSet::buildControls() {
  auto edit = [this] { return new QLineEdit(this); };
  auto check = [this](const char* text) { return new QCheckBox(QString::fromUtf8(text), this); };
  auto button = [this](const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setAutoDefault(false);  // Enter belongs to the login
    return b;
  };
  auto unit = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
  // A label whose text follows the language flag.
  auto label = [this](const char* korean, const char* english) {
    auto* l = new QLabel(QString::fromUtf8(korean), this);
    // Both lists grow together, so the same index gives a label and its English text; OnInitDialog
    // relies on that pairing.
    labels_ << l;
    english_ << QString::fromUtf8(english);
    return l;
  };

  login = edit();
  login->setEchoMode(QLineEdit::Password);
  loginButton = button("Login");
  pwChange = button("PW변경");
  path = edit();
  path->setReadOnly(true);
  browse = button("...");
  eRec = check("Use");
  eRecIR = check("IR");
  eRecCMOS = check("CMOS");
  eRecCap = check("CAPTURE");
  eRecLv1 = check("Lv1");
  eRecLv2 = check("Lv2");
  aRec = check("Use");
  aRecIR = check("IR");
  aRecCMOS = check("CMOS");
  autoEraser = check("Use");
  eraserPer = edit();
  shift = edit();
  shiftAuto = check("USE");
  shiftSpeed = edit();
  shiftSpeedUnit = unit("sec");
  shiftEnd = edit();
  // The place in this array is the mode number that the buttons pass to SetDisplayMode: 0 for IR,
  // 1 for CMOS, 2 for EEM.
  const char* modes[3] = {"IR", "CMOS", "EEM"};
  for (int m = 0; m < 3; ++m) {
    mainMode[m] = button(modes[m]);
    subMode[m] = button(modes[m]);
  }
  shutter = button("Shutter");
  light = button("Light");
  dbUse = check("Use");
  dbIP = edit();
  dbPort = edit();
  dbID = edit();
  dbPW = edit();
  dbPW->setEchoMode(QLineEdit::Password);
  dbName = edit();
  // Read-only, because OnInitDialog always fills in the same fixed name.
  dbName->setReadOnly(true);
  deltaUse = check("Use");
  deltaAllow = edit();
  // These two captions depend on the language flag, so OnInitDialog sets them.
  batchPoint = button("");
  batchSet = button("");
  groupList = new QTableWidget(ViewRecord::kGroupNames - 1, 2, this);
  delay = edit();
  realarm = edit();
  towerUse = check("Use");
  errorView = check("Use");
  smsUse = check("Use");
  smsMax = edit();
  smsMaxUnit = unit("sec");
  smsIP = edit();
  smsPort = edit();
  // The loop variable refers to the array element itself; a plain pointer would be a copy and
  // leave smsNum empty.
  for (QLineEdit*& n : smsNum) n = edit();
  smsData = edit();
  // It belongs to no section or layout, so left visible it would appear in the dialog's corner
  // over the other controls.
  smsData->hide();
  plcUse = check("Use");
  plcIP = edit();
  plcDO = edit();
  testOn = button("Test on");
  testOff = button("Test off");
  siemensUse = check("Use");
  siemensIP = edit();
  siemensDelay = edit();
  siemensInterval = edit();
  siemensCount = edit();
  autoLight = check("Use");
  autoLink = check("Use");
  serverPort = edit();
  fontSize = new QComboBox(this);
  color = new QComboBox(this);
  // The order is the meaning of the stored number: OnInitDialog selects the entry by m_nColor, so
  // 0 is white and 3 is green. New colours belong at the end.
  color->addItems({QStringLiteral("white"), QStringLiteral("black"), QStringLiteral("red"),
                   QStringLiteral("green")});
  apply[0] = button("Apply");
  apply[1] = button("Apply");

  // The sections in their order, column by column: login, records, deletion,
  // paging and batch; DB, ΔT and groups; alarms with SMS; PLC and the rest.
  // Side by side they keep every control on a 1280 x 800 screen.
  auto* followers = new FieldLabels(this);
  auto section = [this](const QString& title) {
    auto* box = new QGroupBox(title, this);
    auto* form = new QFormLayout(box);
    form->setContentsMargins(6, 4, 6, 4);
    form->setVerticalSpacing(3);
    return std::make_pair(box, form);
  };
  // A label (or a row) of fields that may hide; it hides with the last of them.
  auto follows = [followers](QWidget* label, const QList<QWidget*>& fields) {
    followers->tie(label, fields);
    return label;
  };
  // For labels that read the same in both languages; those that change are made with the label
  // helper and tied separately.
  auto named = [this, follows](const char* text, const QList<QWidget*>& fields) {
    return follows(new QLabel(QString::fromUtf8(text), this), fields);
  };

  auto [loginBox, loginForm] = section(QString());
  loginForm->addRow(QStringLiteral("Log in:"), row(this, {login, loginButton}));
  loginForm->addRow(QString(), row(this, {pwChange}));
  auto [recBox, recForm] = section(QStringLiteral("Record Set"));
  recForm->addRow(QStringLiteral("Path:"), row(this, {path, browse}));
  recForm->addRow(QStringLiteral("Event Rec:"), eRec);
  const QList<QWidget*> eventFiles = {eRecIR, eRecCMOS, eRecCap};
  // Label and row are tied to the same three boxes, because OnBnClickedEventRec hides only the
  // boxes. Without the tie, the caption would stay behind beside an empty row.
  recForm->addRow(named("Rec File:", eventFiles),
                  follows(row(this, {eRecIR, eRecCMOS, eRecCap}), eventFiles));
  recForm->addRow(QStringLiteral("Rec Lv:"), row(this, {eRecLv1, eRecLv2}));
  recForm->addRow(label("상시녹화 :", "Always Rec:"), aRec);
  const QList<QWidget*> alwaysFiles = {aRecIR, aRecCMOS};
  recForm->addRow(named("Rec File:", alwaysFiles),
                  follows(row(this, {aRecIR, aRecCMOS}), alwaysFiles));
  auto [delBox, delForm] = section(QStringLiteral("Delete File Set"));
  delForm->addRow(label("자동 삭제:", "Auto Del:"), autoEraser);
  delForm->addRow(label("자동 삭제 용량:", "Del Capa:"), row(this, {eraserPer, unit("%")}));
  auto [pageBox, pageForm] = section(QString());
  pageForm->addRow(label("시프트 값:", "Shift val:"), row(this, {shift, unit("n")}));
  // This row needs no tie: shiftAuto stays visible in it when the speed and its unit are hidden.
  pageForm->addRow(label("자동 시프트:", "Auto Shift:"),
                   row(this, {shiftAuto, shiftSpeed, shiftSpeedUnit}));
  pageForm->addRow(label("시프트 끝 값:", "Shift End:"), shiftEnd);
  auto [batchBox, batchForm] = section(QStringLiteral("Batch application"));
  batchForm->addRow(QStringLiteral("Main:"), row(this, {mainMode[0], mainMode[1], mainMode[2]}));
  batchForm->addRow(QStringLiteral("Sub:"), row(this, {subMode[0], subMode[1], subMode[2]}));
  batchForm->addRow(QString(), row(this, {shutter, light}));

  auto [dbBox, dbForm] = section(QStringLiteral("DB Set"));
  dbForm->addRow(QStringLiteral("DB:"), dbUse);
  dbForm->addRow(named("IP/Port:", {dbIP, dbPort}),
                 follows(row(this, {dbIP, dbPort}), {dbIP, dbPort}));
  dbForm->addRow(named("ID/PW:", {dbID, dbPW}), follows(row(this, {dbID, dbPW}), {dbID, dbPW}));
  dbForm->addRow(named("DB Name:", {dbName}), dbName);
  auto [deltaBox, deltaForm] = section(QStringLiteral("ΔT  Set"));
  deltaForm->addRow(QStringLiteral("ΔT:"), deltaUse);
  deltaForm->addRow(follows(label("허용치 온도:", "Allow Temp:"), {deltaAllow}), deltaAllow);
  deltaForm->addRow(follows(row(this, {batchPoint, batchSet}), {batchPoint, batchSet}));
  auto [groupBox, groupForm] = section(QStringLiteral("Group Set"));
  groupForm->addRow(groupList);

  auto [alarmBox, alarmForm] = section(QStringLiteral("Alarm Set"));
  alarmForm->addRow(QStringLiteral("Alarm Delay:"), row(this, {delay, unit("sec")}));
  alarmForm->addRow(QStringLiteral("Alarm Repeat Cycle:"), row(this, {realarm, unit("sec")}));
  alarmForm->addRow(QStringLiteral("Tower Lamp:"), towerUse);
  alarmForm->addRow(QStringLiteral("이미지 바로보기:"), errorView);
  // Made by hand like a section, but placed in a row of the alarm section instead of a column. As
  // a QGroupBox it is still found by fixSizeForEverySection, which searches nested children too.
  auto* smsBox = new QGroupBox(QStringLiteral("SMS function"), this);
  auto* smsForm = new QFormLayout(smsBox);
  smsForm->setContentsMargins(6, 4, 6, 4);
  smsForm->setVerticalSpacing(3);
  smsForm->addRow(QStringLiteral("SMS:"), smsUse);
  smsForm->addRow(follows(label("Popup후 지연전송:", "Popup Delay:"), {smsMax}),
                  follows(row(this, {smsMax, smsMaxUnit}), {smsMax}));
  smsForm->addRow(named("Module IP:", {smsIP}), smsIP);
  smsForm->addRow(named("Module Port:", {smsPort}), smsPort);
  // Each number has its own label tied to it alone, so the five rows appear and vanish with their
  // fields.
  for (QLineEdit* n : smsNum) smsForm->addRow(named("To:", {n}), n);
  alarmForm->addRow(smsBox);

  auto [plcBox, plcForm] = section(QStringLiteral("PLC Set"));
  plcForm->addRow(QStringLiteral("ICP 7044:"), plcUse);
  plcForm->addRow(named("IP:", {plcIP}), plcIP);
  plcForm->addRow(named("DO:", {plcDO}), plcDO);
  plcForm->addRow(QString(), follows(row(this, {testOn, testOff}), {testOn, testOff}));
  plcForm->addRow(QStringLiteral("Simens:"), siemensUse);
  plcForm->addRow(named("IP:", {siemensIP}), siemensIP);
  plcForm->addRow(named("Delay", {siemensDelay}), siemensDelay);
  plcForm->addRow(named("Interval", {siemensInterval}), siemensInterval);
  plcForm->addRow(named("Count", {siemensCount}), siemensCount);
  auto [etcBox, etcForm] = section(QStringLiteral("ETC"));
  etcForm->addRow(QStringLiteral("Auto Light:"), autoLight);
  etcForm->addRow(QStringLiteral("Auto Connect:"), autoLink);
  etcForm->addRow(QStringLiteral("Modbus Port:"), serverPort);
  etcForm->addRow(QString(), new QLabel(QStringLiteral("(alarm)"), this));
  etcForm->addRow(QStringLiteral("Font Size:"), fontSize);
  etcForm->addRow(QStringLiteral("Color:"), color);

  // Numbers need no more room than this; it keeps the columns narrow.
  for (QLineEdit* number :
       {eraserPer, shift, shiftSpeed, shiftEnd, dbPort, deltaAllow, delay, realarm, smsMax, smsPort,
        plcDO, siemensDelay, siemensInterval, siemensCount, serverPort})
    number->setMaximumWidth(70);
  for (QLineEdit* text : {login, dbID, dbPW}) text->setMaximumWidth(110);

  // Apply at the top right and at the bottom right.
  auto* columns = new QHBoxLayout(this);
  // Each inner list is one column, from left to right. The first Apply button heads the last
  // column, which puts it at the top right; it is the only entry that is not a group box.
  const QList<QList<QWidget*>> sections = {
      {loginBox, recBox, delBox, pageBox, batchBox},
      {dbBox, deltaBox, groupBox},
      {alarmBox},
      {apply[0], plcBox, etcBox},
  };
  for (const QList<QWidget*>& column : sections) {
    auto* stack = new QVBoxLayout;
    for (QWidget* w : column)
      stack->addWidget(w, 0, w == apply[0] ? Qt::AlignRight : Qt::Alignment());
    // The stretch takes up the spare height, so the sections of a short column stay at the top and
    // are not spread out.
    stack->addStretch();
    columns->addLayout(stack);
  }
  // The last item is the column layout added last; the cast holds because the loop adds nothing
  // but QVBoxLayout objects. Coming after the stretch, the button goes to the bottom.
  static_cast<QVBoxLayout*>(columns->itemAt(columns->count() - 1)->layout())
      ->addWidget(apply[1], 0, Qt::AlignRight);

  groupList->setShowGrid(true);
  groupList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Names are not edited in the cells; a double click goes to OnNMDblclkGroupList instead.
  groupList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  groupList->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Group")});
  groupList->verticalHeader()->hide();
  groupList->setColumnWidth(0, 35);
  groupList->setColumnWidth(1, 220);
  groupList->setFont(QFont(QStringLiteral("Tahoma"), 10));
  // All 20 rows at once, without a scroll bar.
  const int rowHeight = QFontMetrics(groupList->font()).height() + 4;
  // The minimum is set along with the default because a style's own minimum can be taller than a
  // line of this font. The fixed height below counts on exactly rowHeight for each row.
  groupList->verticalHeader()->setMinimumSectionSize(rowHeight);
  groupList->verticalHeader()->setDefaultSectionSize(rowHeight);
  groupList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  groupList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int frame = 2 * groupList->frameWidth();
  // The 35 and 220 are the column widths set above and must change with them. With both scroll
  // bars off, anything beyond this size could not be scrolled to by a bar.
  groupList->setFixedSize(35 + 220 + frame, groupList->horizontalHeader()->sizeHint().height() +
                                                groupList->rowCount() * rowHeight + frame);

  // EnableByLevel works from these two lists. A control in neither keeps its state at every level:
  // the login field stays usable, and eRecLv2 stays disabled as OnInitDialog leaves it.
  level1_ = {pwChange,   browse,    eRec,     eRecIR,    eRecCMOS, eRecCap,   eRecLv1,
             autoEraser, eraserPer, towerUse, errorView, shift,    shiftAuto, shiftSpeed,
             shiftEnd,   groupList, delay,    realarm,   fontSize};
  level2_ = {smsUse,     smsIP,     smsPort,      smsNum[0],       smsNum[1],
             smsNum[2],  smsNum[3], smsNum[4],    smsMax,          smsMaxUnit,
             aRec,       aRecIR,    aRecCMOS,     dbUse,           dbIP,
             dbPort,     dbID,      dbPW,         deltaUse,        batchPoint,
             deltaAllow, batchSet,  plcUse,       plcIP,           plcDO,
             siemensUse, siemensIP, siemensDelay, siemensInterval, siemensCount};

  connect(loginButton, &QPushButton::clicked, this, &CDlgSet::OnBnClickedLogin);
  connect(pwChange, &QPushButton::clicked, this, &CDlgSet::OnBnClickedPwChange);
  for (QPushButton* b : apply) connect(b, &QPushButton::clicked, this, &CDlgSet::OnBnClickedApply);
  connect(browse, &QPushButton::clicked, this, &CDlgSet::OnBnClickedBrowse);
  connect(groupList, &QTableWidget::cellDoubleClicked, this, &CDlgSet::OnNMDblclkGroupList);
  // The boxes are connected by clicked, which setChecked does not emit. With toggled, the
  // setChecked inside showSms, showDb or showDelta could call the handler again and flip the
  // view's flag back.
  connect(eRec, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedEventRec);
  connect(aRec, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedAlwaysRec);
  connect(shiftAuto, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedAutoShift);
  connect(plcUse, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedPlcUse);
  connect(siemensUse, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedSiemensUse);
  connect(smsUse, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedSmsUse);
  connect(dbUse, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedDbUse);
  connect(deltaUse, &QCheckBox::clicked, this, &CDlgSet::OnBnClickedDeltaUse);
  for (int m = 0; m < 3; ++m) {
    // The mode is captured by value, since the loop variable no longer exists when the button is
    // pressed.
    connect(mainMode[m], &QPushButton::clicked, this, [this, m] { SetDisplayMode(true, m); });
    connect(subMode[m], &QPushButton::clicked, this, [this, m] { SetDisplayMode(false, m); });
  }
  connect(shutter, &QPushButton::clicked, this, &CDlgSet::OnBnClickedShutter);
  connect(light, &QPushButton::clicked, this, &CDlgSet::OnBnClickedLight);
  connect(batchPoint, &QPushButton::clicked, this, &CDlgSet::OnBnClickedBatchPoint);
  connect(batchSet, &QPushButton::clicked, this, &CDlgSet::OnBnClickedBatchSet);
  connect(testOn, &QPushButton::clicked, this, &CDlgSet::OnBnClickedTestOn);
  connect(testOff, &QPushButton::clicked, this, &CDlgSet::OnBnClickedTestOff);
}

// Row r shows name r + 1, so row 0 shows entry 1 and entry 0 of the names is never listed. setItem
// deletes the item it replaces, so the list can be refilled at will.
void CDlgSet::FillGroupList() {
  for (int r = 0; r < ViewRecord::kGroupNames - 1; ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    number->setTextAlignment(Qt::AlignCenter);
    groupList->setItem(r, 0, number);
    auto* name = new QTableWidgetItem(view_.m_strGroupName[r + 1]);
    name->setTextAlignment(Qt::AlignCenter);
    groupList->setItem(r, 1, name);
  }
}

// Copies the record into the controls. The visibility of optional fields, the enabled state and
// the language are settled here too, so a field added to a section needs its line here and, if it
// can hide, in that section's handler.
void CDlgSet::OnInitDialog() {
  const ViewRecord& v = view_;
  FillGroupList();
  path->setText(v.recordRoot());
  // This box is fixed: always ticked and never enabled, so the operator can change only the other
  // level.
  eRecLv2->setChecked(true);
  eRecLv2->setEnabled(false);
  eRec->setChecked(v.m_bERec != 0);
  eRecIR->setChecked(v.m_bERecIR != 0);
  eRecCMOS->setChecked(v.m_bERecCMOS != 0);
  eRecCap->setChecked(v.m_bERecCap != 0);
  // setChecked above emits no clicked signal, so the handler is called directly to bring the
  // fields in line with the box.
  OnBnClickedEventRec();
  // Only a stored level of 1 ticks the box; any other value leaves it clear.
  eRecLv1->setChecked(v.m_nERecLevel == 1);
  aRec->setChecked(v.m_bARec != 0);
  aRecIR->setChecked(v.m_bARecIR != 0);
  aRecCMOS->setChecked(v.m_bARecCMOS != 0);
  OnBnClickedAlwaysRec();
  autoEraser->setChecked(v.m_bAutoEraser != 0);
  eraserPer->setText(textnum::fixed(v.m_fEraserPer, 1));
  shift->setText(QString::number(v.m_nShift));
  shiftAuto->setChecked(v.m_bShiftAuto != 0);
  OnBnClickedAutoShift();
  shiftSpeed->setText(QString::number(v.m_nShiftSpeed));
  shiftEnd->setText(QString::number(v.m_nShiftEnd));
  delay->setText(QString::number(v.m_nDelay));
  realarm->setText(QString::number(v.m_nRealarm));
  color->setCurrentIndex(v.m_nColor);

  smsIP->setText(v.m_Sms.m_strIP);
  smsPort->setText(QString::number(v.m_Sms.m_nPort));
  for (int n = 0; n < 5; ++n) smsNum[n]->setText(v.m_Sms.m_strNum[n]);
  smsData->setText(v.m_Sms.m_strData);
  smsMax->setText(QString::number(v.m_Sms.m_nMax));

  dbIP->setText(v.m_Db.m_strIP);
  dbPort->setText(v.m_Db.m_strPort);
  dbID->setText(v.m_Db.m_strID);
  dbPW->clear();  // the stored password is never shown
  dbName->setText(QStringLiteral("IRDB"));

  deltaAllow->setText(textnum::fixed(v.m_fDeltaTotalAllow, 1));
  towerUse->setChecked(v.m_bTowerUse != 0);
  errorView->setChecked(v.m_bErrorView != 0);
  autoLink->setChecked(v.m_bAutoLink != 0);
  serverPort->setText(QString::number(v.m_nServerPort));

  // The level comes from the view, so a login made earlier still holds when the window is opened
  // again. The call writes the same value back.
  EnableByLevel(v.AccessLevel);
  for (int i = 0; i < labels_.size(); ++i) {
    // Only language 0 replaces the texts; for any other value the labels keep the Korean given to
    // them in buildControls.
    if (v.m_nLang == 0) labels_[i]->setText(english_[i]);
  }
  pwChange->setText(v.m_nLang == 0 ? QStringLiteral("PW change") : QStringLiteral("PW변경"));
  batchPoint->setText(v.m_nLang == 0 ? QStringLiteral("Batch Point")
                                     : QStringLiteral("일괄기준잡기"));
  batchSet->setText(v.m_nLang == 0 ? QStringLiteral("Batch Set") : QStringLiteral("일괄적용"));

  plcUse->setChecked(v.m_bPlcUse != 0);
  plcIP->setText(v.m_strPlcIP);
  // Not taken from the record: the output number starts at 0 each time the controls are filled.
  plcDO->setText(QStringLiteral("0"));
  siemensUse->setChecked(v.m_bSiemensUse != 0);
  siemensIP->setText(v.m_strSiemensIP);
  siemensDelay->setText(QString::number(v.m_nSiemensDelay));
  siemensInterval->setText(QString::number(v.m_nSiemensInterval));
  siemensCount->setText(QString::number(v.m_nSiemensCount));
  // The view's flags decide what these three show.
  showSms(v.m_Sms.m_bUse != 0);
  // The show functions are used here and not the click handlers, because those would flip the
  // view's flags merely by opening the window.
  showDb(v.m_Db.m_bUse != 0);
  showDelta(v.m_bDeltaUse != 0);
  OnBnClickedPlcUse();
  OnBnClickedSiemensUse();

  autoLight->setChecked(v.m_bLight != 0);
  // Emptied first, or a second call would add the three entries again. Their order is the stored
  // number, with m_nFontSize 0 selecting the first.
  fontSize->clear();
  fontSize->addItems({QStringLiteral("Samll"), QStringLiteral("Big"), QStringLiteral("Big+")});
  fontSize->setCurrentIndex(v.m_nFontSize);
  // The password can be typed straight away, and Enter then logs in through keyPressEvent.
  login->setFocus();
}

// Changes visibility only. The hidden boxes keep their ticks, so switching the recording off and
// on again brings back the same choice.
void CDlgSet::OnBnClickedEventRec() {
  for (QCheckBox* c : {eRecIR, eRecCMOS, eRecCap}) c->setVisible(eRec->isChecked());
}

void CDlgSet::OnBnClickedAlwaysRec() {
  for (QCheckBox* c : {aRecIR, aRecCMOS}) c->setVisible(aRec->isChecked());
}

void CDlgSet::OnBnClickedAutoShift() {
  shiftSpeed->setVisible(shiftAuto->isChecked());
  shiftSpeedUnit->setVisible(shiftAuto->isChecked());
}

void CDlgSet::OnBnClickedPlcUse() {
  // The casts give the list a single element type; a braced list of QLineEdit and QPushButton
  // pointers would not compile here.
  for (QWidget* w : {static_cast<QWidget*>(plcIP), static_cast<QWidget*>(plcDO),
                     static_cast<QWidget*>(testOn), static_cast<QWidget*>(testOff)}) {
    w->setVisible(plcUse->isChecked());
  }
}

void CDlgSet::OnBnClickedSiemensUse() {
  for (QLineEdit* e : {siemensIP, siemensDelay, siemensInterval, siemensCount}) {
    e->setVisible(siemensUse->isChecked());
  }
}

// These three flip the running system at once; the file follows at Apply.
void CDlgSet::showSms(bool on) {
  // Puts the box in line with the given state, whatever a click has already done to it. The flag
  // itself is not touched.
  smsUse->setChecked(on);
  for (QWidget* w : {static_cast<QWidget*>(smsIP), static_cast<QWidget*>(smsPort),
                     static_cast<QWidget*>(smsMax), static_cast<QWidget*>(smsMaxUnit)}) {
    w->setVisible(on);
  }
  for (QLineEdit* n : smsNum) n->setVisible(on);
}

// Shows or hides all five fields of the section; their labels and rows follow through the ties
// made in buildControls.
void CDlgSet::showDb(bool on) {
  dbUse->setChecked(on);
  for (QLineEdit* e : {dbIP, dbPort, dbID, dbPW, dbName}) e->setVisible(on);
}

void CDlgSet::showDelta(bool on) {
  deltaUse->setChecked(on);
  for (QWidget* w : {static_cast<QWidget*>(batchPoint), static_cast<QWidget*>(deltaAllow),
                     static_cast<QWidget*>(batchSet)}) {
    w->setVisible(on);
  }
}

void CDlgSet::OnBnClickedSmsUse() {
  // The view's flag is flipped and the box then set from it, not the other way round. A direct
  // call without a click therefore works too, and box and flag cannot drift apart.
  view_.m_Sms.m_bUse = view_.m_Sms.m_bUse ? 0 : 1;
  showSms(view_.m_Sms.m_bUse != 0);
}

void CDlgSet::OnBnClickedDbUse() {
  // Works on the flag as the SMS handler does: a stored 0 becomes 1 and any other value becomes 0.
  view_.m_Db.m_bUse = view_.m_Db.m_bUse ? 0 : 1;
  showDb(view_.m_Db.m_bUse != 0);
}

void CDlgSet::OnBnClickedDeltaUse() {
  // Only the use flag changes; the permitted temperature in deltaAllow keeps its text while
  // hidden.
  view_.m_bDeltaUse = view_.m_bDeltaUse ? 0 : 1;
  showDelta(view_.m_bDeltaUse != 0);
}

// A text that matches neither password sets level 0, so a failed attempt also ends a login already
// in force: from level 2 the controls of both lists are disabled at once.
void CDlgSet::OnBnClickedLogin() {
  const QString typed = login->text();
  int level = 0;
  // The level-1 password is tried first, so if both were the same, the login would give level 1.
  // Level 2 is granted without a message.
  if (password::matches(typed, view_.m_strPW)) {
    messageBox(QStringLiteral("Login success!"), QStringLiteral("welcome"));
    level = 1;
  } else if (password::matches(typed, view_.m_strPW2)) {
    level = 2;
  } else {
    messageBox(QStringLiteral("패스워드를 확인해 주세요"));
  }
  EnableByLevel(level);
}

// Level 1 opens the first list, level 2 opens both, and level 0 closes both. The second test is
// for exactly 2, so a higher number would open only the first list. The level is stored in the
// view and outlives this window.
void CDlgSet::EnableByLevel(int level) {
  for (QWidget* w : level1_) w->setEnabled(level >= 1);
  for (QWidget* w : level2_) w->setEnabled(level == 2);
  view_.AccessLevel = level;
}

// The outcome of the dialog is not examined, because CDlgPW hands the password to the view itself
// before it closes.
void CDlgSet::OnBnClickedPwChange() {
  CDlgPW dialog(view_, this);
  runWindowModal(dialog);
}

// Return and the keypad's Enter are kept from QDialog, which would look for a default button to
// press. Escape is swallowed because QDialog would reject and close the window; other keys go on
// to the base class.
void CDlgSet::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnBnClickedLogin();
      return;
    case Qt::Key_Escape:
      return;  // only the close box and Apply close the window
    default:
      QDialog::keyPressEvent(event);
  }
}
