// Leaks the leak checker of a sanitizer build should not report: allocations
// that system libraries make once for the life of the process and never free.
// Compiled into every program of the build, the tests and the programs they
// start; without the sanitizers nothing reads it.
extern "C" const char* __lsan_default_suppressions() {
  return
      // The font configuration, loaded once by the first text drawn.
      "leak:libfontconfig.so\n"
      // The session bus connection that Qt's X11 platform opens (its theme
      // and accessibility) and the bus library keeps until the process ends.
      "leak:libdbus-1.so\n";
}
