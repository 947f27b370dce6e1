#pragma once

#include <QString>
#include <map>

// CPU seconds used so far by this process's threads, grouped by thread name
// with every run of digits made "N" ("camera 12: frames" and "camera 7:
// frames" are one group). The thread that takes the sample is its own group,
// "window thread".
std::map<QString, double> threadGroupCpuSeconds();
