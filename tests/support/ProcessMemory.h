#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// A size line of /proc/self/status ("VmData:", "VmHWM:" ...) in bytes, or -1.
inline long long statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string name(field);
  while (std::getline(status, line))
    if (line.rfind(name, 0) == 0) return std::stoll(line.substr(name.size())) * 1024;
  return -1;
}

// Bytes of data mappings the process holds now.
inline long long dataBytes() { return statusBytes("VmData:"); }
// The most resident memory the process has held so far.
inline long long peakResidentBytes() { return statusBytes("VmHWM:"); }

// Lets the process's data (heap and private mappings) grow by at most
// `budgetBytes` from now on: an allocation beyond fails. Not under
// AddressSanitizer, whose shadow memory the limit would refuse; false when no
// limit was set.
inline bool limitDataGrowth(long long budgetBytes) {
  const long long held = dataBytes();
  if (kAddressSanitizer || held < 0) return false;
  const rlimit data{rlim_t(held + budgetBytes), rlim_t(held + budgetBytes)};
  return setrlimit(RLIMIT_DATA, &data) == 0;
}

}  // namespace testsupport
