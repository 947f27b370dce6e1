#pragma once

// The X side of the window order, shared by its two halves (WindowOrder.cpp,
// WindowOrderDialogs.cpp); nothing outside them uses it.

#include <xcb/xcb.h>

namespace windoworder::x11 {

// Qt's own connection to the X server; null off X.
xcb_connection_t* connection();
// The atom named `name` on `connection`; XCB_ATOM_NONE when the server does
// not answer.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

}  // namespace windoworder::x11
