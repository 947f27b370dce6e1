#include "camera/AvLogRoute.h"

#include <QByteArray>
#include <cstdarg>

#include "platform/ProcessLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

void toProcessLog(void* object, int level, const char* format, va_list args) {
  if (level > av_log_get_level()) return;
  // The library's own formatting ("[mpeg4 @ 0x...] "), one buffer per call.
  char line[1024];
  int prefix = 1;
  av_log_format_line2(object, level, format, args, line, int(sizeof line), &prefix);
  QByteArray text(line);
  while (text.endsWith('\n')) text.chop(1);
  if (!text.isEmpty()) processlog::line(text);
}

}  // namespace

namespace avlogroute {

void route() { av_log_set_callback(toProcessLog); }

}  // namespace avlogroute
