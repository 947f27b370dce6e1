// A lamp library with the vendor's three entry points, for the loader's tests.
// It keeps a text log of the calls that the tests read back through FakeLamp_Log.
#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::string calls;
}

extern "C" {

__attribute__((visibility("default"))) int Usb_Qu_Open() {
  calls += "open;";
  return 1;
}

__attribute__((visibility("default"))) int Usb_Qu_Close() {
  calls += "close;";
  return 1;
}

__attribute__((visibility("default"))) int Usb_Qu_write(int a, int b, unsigned char* pattern) {
  char text[64];
  std::snprintf(text, sizeof text, "write %d %d %02X%02X%02X%02X%02X%02X;", a, b, pattern[0],
                pattern[1], pattern[2], pattern[3], pattern[4], pattern[5]);
  calls += text;
  return 1;
}

__attribute__((visibility("default"))) const char* FakeLamp_Log() { return calls.c_str(); }
}
