#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <limits>

class QComboBox;
class QPushButton;
class QTableWidget;
class ViewRecord;

// The camera list on the left of the main form: one row per camera in use
// (number, name, group, address, ROI count, "O" for a visible camera), each
// row coloured by its camera's link and alarm state. Filters by camera group,
// opens the camera address dialog on a double-click and reloads the main
// settings file on request.
//
// Ownership: a child of the main view, made hidden at start-up and shown at
// its end; lives until shutdown. Reads the units and settings through the
// view record, which outlives it. User-interface thread only.
class CDlgList : public QWidget {
  Q_OBJECT

 public:
  enum Column { kNumber, kName, kGroup, kAddress, kRoi, kDual, kColumns };
  static constexpr int kRefreshMs = 3000;

  // Row backgrounds, 0x00BBGGRR.
  static constexpr std::uint32_t kNotConnected = 0xFFFFFF;
  static constexpr std::uint32_t kWarning = 0x00F2FF;
  static constexpr std::uint32_t kDanger = 0x277FFF;
  static constexpr std::uint32_t kConnected = 0x1DE6B5;

  // Runs the camera address dialog for a camera index and returns when it
  // closes, whatever its result.
  using AddressDialog = std::function<void(int camera)>;
  // Reads the main settings file into the view record and the units.
  using SettingsLoader = std::function<void()>;

  explicit CDlgList(ViewRecord& view, QWidget* parent = nullptr);

  // Layout, list font and styles, the six columns and the 3 s timer.
  void OnInitDialog();
  // The panel at (5, 5) of its parent, 595 wide and the work area's bottom
  // less 80 high (no lower than the form's bottom less 5); the list and the
  // group box inside it.
  void LayoutControls();
  // The bottom edge of the form that holds the panel, in its coordinates:
  // window bars taller than the 80 pixels the work-area height allows for
  // would otherwise cut the list off. Lays the panel out again.
  void FitIntoForm(int formBottom);

  // Rebuilds the rows (cameras 0 to count - 1, all of them for group 0, else
  // only that group's) and the group box ("ALL", then groups 1 to 20, empty
  // names included), whose selection becomes `group`. ROI cells stay empty
  // until the timer.
  void FillCameraList(int count, int group);

  // Handlers; the controls' signals and the timer call them, tests may too.
  void OnTimer();
  void OnNMDblclkCameraList();
  void OnCbnSelchangeGroup(int index);
  // Asks first; then stops every connected camera (their link flags stay, so
  // their watchdogs relink them with the reloaded settings), reloads the main
  // settings file and refills.
  void OnBnClickedReload();

  // The background of a row from its camera's current state.
  std::uint32_t RowBackColor(int row) const;
  // The camera index a row shows (its "#" less 1), -1 for no such row.
  int rowCamera(int row) const;

  int groupFilter() const { return groupFilter_; }
  bool timerActive() const { return timer_.isActive(); }
  QTableWidget* list() const { return list_; }
  QComboBox* groupBox() const { return group_; }
  QPushButton* reloadButton() const { return reload_; }

  void setAddressDialog(AddressDialog dialog) { addressDialog_ = std::move(dialog); }
  void setSettingsLoader(SettingsLoader loader) { loader_ = std::move(loader); }
  // The grids that Reload repaints after stopping a camera (each when visible).
  void setRepaintWindows(QWidget* grid, QWidget* second);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refill() { FillCameraList(shiftEnd(), groupFilter_); }
  int shiftEnd() const;
  void repaintGrids();

  ViewRecord& view_;
  QTableWidget* list_ = nullptr;
  QComboBox* group_ = nullptr;
  QPushButton* reload_ = nullptr;
  QTimer timer_;
  int groupFilter_ = 0;
  int formBottom_ = std::numeric_limits<int>::max();
  bool pressOffRows_ = false;  // the last press in the list hit no row
  AddressDialog addressDialog_;
  SettingsLoader loader_;
  QPointer<QWidget> grid_;
  QPointer<QWidget> second_;
};
