/*
 * Brings the program's own windows forward, and decides whether a minimised window can be
 * restored, by the toolkit's platform name or one assumed for tests. activate picks the path. On
 * Wayland with a token, it leaves the token in XDG_ACTIVATION_TOKEN for Qt. Otherwise it goes
 * through XCB: it sets _NET_STARTUP_ID on the native window and sends a startup remove message to
 * the root window. Either way, it then shows, raises and activates the window. The XCB helpers
 * wait for each reply and give NONE when none comes, and callers check for that before going on.
 */
#include "DesktopWindows.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace DesktopWindows {
namespace {

// Empty means the real platform name is used; only assumePlatform sets it.
QString g_assumedPlatform;

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland"), Qt::CaseInsensitive); }

// Null when no application exists yet or it does not run on X11, which makes completeX11Startup do
// nothing.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply, which is freed with free as XCB requires; XCB_ATOM_NONE when there
// is no reply.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The root of the window's screen, where startup notification listeners watch; XCB_WINDOW_NONE
// without a reply.
xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    return tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A startup notification message travels to the root window in pieces of
// 20 bytes, nul-terminated: the first piece as _NET_STARTUP_INFO_BEGIN, the
// others as _NET_STARTUP_INFO.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t sender, const QByteArray& message) {
    const xcb_window_t root = rootOf(connection, sender);
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    if (root == XCB_WINDOW_NONE || begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE)
        return;
    // The nul is sent too. A 31-byte message becomes 32 bytes and goes out in two pieces, 20 bytes
    // at offset 0 and 12 at offset 20. The unused bytes of the last piece stay zero from event{}.
    const QByteArray bytes = message + '\0';
    constexpr qsizetype kPiece = 20;
    for (qsizetype offset = 0; offset < bytes.size(); offset += kPiece) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender;
        event.type = offset == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + offset, size_t(std::min(kPiece, bytes.size() - offset)));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// The window takes the later start's id before it is activated, and the
// desktop learns that this start has ended.
void completeX11Startup(QWidget* window, const QString& id) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || id.isEmpty())
        return;
    // winId creates the native window when it has none yet.
    const auto native = xcb_window_t(window->winId());
    const xcb_atom_t property = internAtom(connection, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
    if (property != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE) {
        const QByteArray value = id.toUtf8();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, property, utf8, 8, uint32_t(value.size()),
                            value.constData());
    }
    // The remove message is sent even when the property could not be set.
    sendStartupMessage(connection, native, startupRemoveMessage(id));
    // Pushes the queued requests out now, since no later reply is waited for.
    xcb_flush(connection);
}

} // namespace

bool canRestoreMinimised(const QString& platformName) {
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

bool canRestoreMinimised() {
    // A name set by assumePlatform wins over the toolkit's.
    return canRestoreMinimised(g_assumedPlatform.isEmpty() ? QGuiApplication::platformName() : g_assumedPlatform);
}

void activate(QWidget* window, const QString& token) {
    // Qt's xdg-shell integration takes the token from the environment at the
    // window's next activation request (and removes it there).
    if (!token.isEmpty() && onWayland())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    else
        completeX11Startup(window, token);
    // showNormal undoes the minimising; a window that is not minimised is only shown.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

QByteArray startupRemoveMessage(const QString& id) {
    QByteArray value = id.toUtf8();
    // Quotes only when needed. Backslashes are doubled before quotes are escaped, so the
    // backslashes added for quotes are not doubled again: a"b becomes a\"b, then "a\"b", giving
    // remove: ID="a\"b".
    if (value.contains(' ') || value.contains('"') || value.contains('\\')) {
        value.replace("\\", "\\\\");
        value.replace("\"", "\\\"");
        value = '"' + value + '"';
    }
    return "remove: ID=" + value;
}

void assumePlatform(const QString& platformName) { g_assumedPlatform = platformName; }

} // namespace DesktopWindows
