#pragma once

// What became of an alarm SMS at the moment it was handed to the gateway
// link, so that the operator who asked for it is told the truth.
enum class SmsSendResult {
  Sent,       // the first datagram went out; any others follow 50 ms apart
  Queued,     // datagrams of an earlier text are still being paced: it goes after them
  NotLinked,  // no SMS socket: not linked yet, unlinked, or SMS was off at linking
  NoAddress,  // the gateway address is no address
  NoPort,     // the gateway port is 0 or out of range
  NoNumber,   // NUM1 to NUM5 are all empty
  Failed,     // the socket refused the datagram
};
