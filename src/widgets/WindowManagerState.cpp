/*
 * Asks the X11 window manager to change the state of a window that is already shown. Both public
 * functions get a connection, send one request through requestState and flush, because xcb
 * otherwise holds requests in its output buffer. Without a usable connection they return and
 * change nothing.
 */
#include "widgets/WindowManagerState.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace windowmanager {

namespace {

xcb_connection_t* connectionFor(const QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  // Requests here are for shown windows only. Checking for a created native window first also
  // means that winId() in requestState does not have to create one.
  if (!connection || !window.isVisible() || !window.testAttribute(Qt::WA_WState_Created))
    return nullptr;
  return connection;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  // The 0 asks the server to create the atom if it does not exist yet. Fetching the reply waits
  // for the server, and the reply is malloc memory that the caller must free.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return found;
}

// A mapped window's state is the window manager's to change, on a request
// sent to the root window (EWMH).
void requestState(xcb_connection_t* connection, const QWidget& window, const char* state, bool on) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (!screen) return;
  constexpr uint32_t kRemove = 0, kAdd = 1, kFromApplication = 1;
  xcb_client_message_event_t message;
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(window.winId());
  message.type = atom(connection, "_NET_WM_STATE");
  // The slots left at zero by memset matter too: data32[2] = 0 says that no second state changes
  // with this one.
  message.data.data32[0] = on ? kAdd : kRemove;
  message.data.data32[1] = atom(connection, state);
  message.data.data32[3] = kFromApplication;
  // The event goes to the root window with the substructure masks, which is how a window manager
  // listening there receives it.
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
}

}  // namespace

void dropModal(QWidget& window) {
  xcb_connection_t* connection = connectionFor(window);
  if (!connection) return;
  requestState(connection, window, "_NET_WM_STATE_MODAL", false);
  xcb_flush(connection);
}

void keepAbove(QWidget& window, bool on) {
  xcb_connection_t* connection = connectionFor(window);
  if (!connection) return;
  requestState(connection, window, "_NET_WM_STATE_ABOVE", on);
  xcb_flush(connection);
  // Taken into the layer, the window lands above its owner there, not on top.
  if (on) window.raise();
}

}  // namespace windowmanager
