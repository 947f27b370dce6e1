#pragma once

#include <QByteArray>

// Modbus-TCP "write single coil" request for the PLC I/O module, 12 bytes:
// transaction 01 02, protocol 00 00, length 00 06, unit 01, function 05,
// output address 00 coil, value FF 00 (on) or 00 00 (off).
QByteArray CoilWriteFrame(int coil, bool on);

// The coils that the "all outputs off" sequence switches, in order.
inline constexpr int kPlcCoilCount = 8;
