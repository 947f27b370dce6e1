#include "platform/StopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "TestSupport.h"

// A service stop by any of the three signals reaches the event loop as a
// request, instead of ending the process; each object sets the handling up
// anew after the last one put the default back.
TEST(StopSignals, EachStopSignalBecomesOneRequestOnTheEventLoop) {
  for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    std::vector<int> seen;
    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested,
                     [&seen](int number) { seen.push_back(number); });
    ASSERT_EQ(::raise(signalNumber), 0);
    EXPECT_TRUE(testsupport::waitUntil([&seen] { return !seen.empty(); }));
    testsupport::pump(20);
    EXPECT_EQ(seen, std::vector<int>{signalNumber});
  }
}
