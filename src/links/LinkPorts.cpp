/*
 * Starts from the default ports and lets environment variables replace them one by one.
 */
#include "links/LinkPorts.h"

#include <QString>

#include "platform/TextNumber.h"

namespace {

void override(const char* name, quint16& port) {
  const QString text = qEnvironmentVariable(name).trimmed();
  if (text.isEmpty()) return;
  const int value = textnum::toInt(text);
  // 70000 leaves the port as it was; the cast alone would make it 4464.
  if (value >= 0 && value <= 65535) port = static_cast<quint16>(value);
}

}  // namespace

LinkPorts LinkPorts::fromEnvironment() {
  LinkPorts ports;
  override("YRALUMET_LINE_PORT", ports.lineServer);
  override("YRALUMET_PLC_PORT", ports.plc);
  override("YRALUMET_SIEMENS_PORT", ports.siemens);
  return ports;
}
