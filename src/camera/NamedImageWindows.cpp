/*
 * Holds one process-wide host pointer; a later set replaces it, null clears it.
 */
#include "camera/NamedImageWindows.h"

namespace {
NamedImageWindows* g_host = nullptr;
}

void setNamedImageWindows(NamedImageWindows* host) { g_host = host; }

NamedImageWindows* namedImageWindows() { return g_host; }
