#pragma once

#include <QString>

// The information panel's clock names of one second, copied together.
struct DateTimeNames {
  QString date;      // yyyymmdd: the day folder
  QString time;      // hhmmss: the base name of new recordings and captures
  QString longDate;  // "yyyy년mm월dd일": the report
};
