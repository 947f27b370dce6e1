#pragma once

#include "review/CXLAutomation.h"

#include <QString>
#include <memory>

// The report's shortcuts over one owned client.
class CXLEzAutomation {
 public:
  CXLEzAutomation();
  virtual ~CXLEzAutomation();
  CXLEzAutomation(const CXLEzAutomation&) = delete;
  CXLEzAutomation& operator=(const CXLEzAutomation&) = delete;

  // Saves without passwords or flags.
  bool SaveWorkbook(const QString& path);
  bool PastePictureAt(int column, int row);

  // For the other operations.
  CXLAutomation* automation() const { return automation_.get(); }

 private:
  std::unique_ptr<CXLAutomation> automation_;
};
