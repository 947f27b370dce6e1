// Leaks the leak checker of a sanitizer build should not report: allocations
// that libraries make once for the life of the process and never free. Linked
// into every test and fuzz program; without the sanitizers nothing reads it.
extern "C" const char* __lsan_default_suppressions() {
  // The font configuration, loaded once by the first text drawn.
  return "leak:libfontconfig.so\n";
}
