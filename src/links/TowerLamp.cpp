/*
 * Loads the lamp library at construction and forwards open, write and close to its entry points.
 * The three pointers stay null unless all of them were found, and each call checks its own pointer
 * first.
 */
#include "links/TowerLamp.h"

#include <QString>

TowerLamp::TowerLamp() {
  const QString configured = qEnvironmentVariable("YRALUMET_LAMP_LIBRARY");
  library_.setFileName(configured.isEmpty() ? QStringLiteral("quvc") : configured);
  if (!library_.load()) return;
  auto open = reinterpret_cast<OpenFn>(library_.resolve("Usb_Qu_Open"));
  auto close = reinterpret_cast<CloseFn>(library_.resolve("Usb_Qu_Close"));
  auto write = reinterpret_cast<WriteFn>(library_.resolve("Usb_Qu_write"));
  // A library missing one of the three is not the lamp's.
  if (!open || !close || !write) {
    library_.unload();
    return;
  }
  // Set together only after the check, so libraryLoaded can test open_ alone and speak for all
  // three.
  open_ = open;
  close_ = close;
  write_ = write;
}

TowerLamp::~TowerLamp() = default;

void TowerLamp::Open() {
  if (open_) open_();
}

void TowerLamp::Write(const LampPattern& pattern) {
  if (!write_) return;
  LampPattern copy = pattern;  // the library takes a non-const pointer
  write_(0, 0, copy.data());
}

void TowerLamp::Close() {
  if (close_) close_();
}
