#pragma once

#include <QHostAddress>

// Has the kernel drop, before they are queued, every datagram a UDP socket
// gets from any IPv4 address but `sender`. A host flooding a port then costs
// the reading thread nothing and cannot fill the socket's receive buffer
// ahead of the sender's own datagrams. False (the socket left as it was) when
// `sender` is not an IPv4 address or the filter cannot be attached; callers
// still check each sender themselves.
bool acceptOnlyFrom(qintptr socketDescriptor, const QHostAddress& sender);
