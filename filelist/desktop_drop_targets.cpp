// SPDX-License-Identifier: GPL-3.0-or-later
// Drops on the windows of other programs under X11, by the drag-and-drop protocol of
// the X desktops (XDND, version 5): a window that takes drops carries the XdndAware
// property; the source says which data it offers (XdndEnter), where the pointer is
// (XdndPosition), and the target answers whether it takes it there (XdndStatus). On the
// drop (XdndDrop) the target asks the owner of the XdndSelection for the file URLs and
// says when it is done (XdndFinished).
//
// The whole exchange runs after the release, so that the files can be extracted first:
// the target hears of the drag only when every file it will be given exists.

#include "filelist/drop_targets.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#ifdef QUORVANE_HAVE_XCB
#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace {

// No window anywhere takes a drop.
class NoDropTargets : public DropTargets {
  public:
    Window windowAt(const QPoint&) override { return 0; }
    bool takesFiles(Window, const QPoint&, unsigned long) override { return false; }
    bool deliver(Window, const QPoint&, const QList<QUrl>&, unsigned long) override {
        return false;
    }
};

#ifdef QUORVANE_HAVE_XCB

constexpr uint32_t protocolVersion = 5;
constexpr int answerTimeout = 3000;    // ms for the target's XdndStatus
constexpr int finishedTimeout = 10000; // ms for its XdndFinished after the drop
constexpr int deepestWindow = 32;      // levels of windows searched below the root

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

class X11DropTargets : public DropTargets, public QAbstractNativeEventFilter {
  public:
    explicit X11DropTargets(xcb_connection_t* connection) : connection(connection) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        root = xcb_setup_roots_iterator(setup).data->root;
        aware = internAtom(connection, "XdndAware");
        enter = internAtom(connection, "XdndEnter");
        position = internAtom(connection, "XdndPosition");
        status = internAtom(connection, "XdndStatus");
        leave = internAtom(connection, "XdndLeave");
        drop = internAtom(connection, "XdndDrop");
        finished = internAtom(connection, "XdndFinished");
        selection = internAtom(connection, "XdndSelection");
        actionCopy = internAtom(connection, "XdndActionCopy");
        uriList = internAtom(connection, "text/uri-list");
        targets = internAtom(connection, "TARGETS");
        // The source's own window: never shown, it only sends and receives the messages.
        source = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, source, root, -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection);
        QCoreApplication::eventDispatcher()->installNativeEventFilter(this);
    }

    ~X11DropTargets() override {
        if (QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher())
            dispatcher->removeNativeEventFilter(this);
        xcb_destroy_window(connection, source);
        xcb_flush(connection);
    }

    Window windowAt(const QPoint& screenPoint) override {
        QPoint point = nativePoint(screenPoint);
        // Down from the root, through the topmost window that holds the point at each
        // level, to the first one that says it takes drops.
        xcb_window_t window = root;
        for (int depth = 0; depth < deepestWindow; ++depth) {
            xcb_window_t child = childAt(window, point);
            if (child == XCB_NONE) return 0;
            if (awareVersion(child) >= 3) return isOurs(child) ? 0 : child;
            window = child;
        }
        return 0;
    }

    bool takesFiles(Window window, const QPoint& screenPoint, unsigned long time) override {
        bool taken = offer(xcb_window_t(window), screenPoint, time);
        sendMessage(xcb_window_t(window), leave, {source, 0, 0, 0, 0});
        return taken;
    }

    bool deliver(Window window, const QPoint& screenPoint, const QList<QUrl>& files,
                 unsigned long time) override {
        offered.clear();
        for (const QUrl& file : files)
            offered += file.toEncoded() + "\r\n";
        if (!offer(xcb_window_t(window), screenPoint, time)) {
            sendMessage(xcb_window_t(window), leave, {source, 0, 0, 0, 0});
            return false;
        }
        finishedSeen = false;
        dropTaken = false;
        sendMessage(xcb_window_t(window), drop, {source, 0, uint32_t(time), 0, 0});
        // The target asks for the URLs meanwhile; they stay on offer afterwards for a
        // target that takes longer.
        if (!waitFor(finishedSeen, finishedTimeout)) return true;
        return dropTaken;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7F) {
        case XCB_CLIENT_MESSAGE: {
            auto* received = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (received->window != source) return false;
            const uint32_t* data = received->data.data32;
            if (data[0] != peer) return true;
            if (received->type == status) {
                statusSeen = true;
                accepted = (data[1] & 1) != 0;
            } else if (received->type == finished) {
                finishedSeen = true;
                // Before version 5 a finished drop says nothing more: it was taken.
                dropTaken = peerVersion < 5 || (data[1] & 1) != 0;
            }
            if (waiting) waiting->quit();
            return true;
        }
        case XCB_SELECTION_REQUEST: {
            auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            if (request->owner != source) return false;
            answerRequest(*request);
            return true;
        }
        case XCB_SELECTION_CLEAR:
            return reinterpret_cast<xcb_selection_clear_event_t*>(event)->owner == source;
        default:
            return false;
        }
    }

  private:
    // The X server counts in device pixels; Qt's screen points are scaled.
    static QPoint nativePoint(const QPoint& screenPoint) {
        QScreen* screen = QGuiApplication::screenAt(screenPoint);
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return screenPoint;
        qreal ratio = screen->devicePixelRatio();
        QPoint origin = screen->geometry().topLeft();
        return origin + (QPointF(screenPoint - origin) * ratio).toPoint();
    }

    xcb_window_t childAt(xcb_window_t window, const QPoint& point) {
        xcb_translate_coordinates_cookie_t cookie = xcb_translate_coordinates(
            connection, root, window, int16_t(point.x()), int16_t(point.y()));
        xcb_translate_coordinates_reply_t* reply =
            xcb_translate_coordinates_reply(connection, cookie, nullptr);
        xcb_window_t child = reply ? reply->child : XCB_NONE;
        free(reply);
        return child;
    }

    // The protocol version the window's XdndAware property names, 0 without one.
    uint32_t awareVersion(xcb_window_t window) {
        xcb_get_property_cookie_t cookie =
            xcb_get_property(connection, 0, window, aware, XCB_ATOM_ATOM, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
        uint32_t version = 0;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            memcpy(&version, xcb_get_property_value(reply), 4);
        free(reply);
        return version;
    }

    static bool isOurs(xcb_window_t window) {
        for (QWindow* ours : QGuiApplication::allWindows())
            if (ours->handle() && ours->winId() == window) return true;
        return false;
    }

    // Takes the selection, tells the target what is offered and where, and waits for its
    // answer: true when it takes the files there.
    bool offer(xcb_window_t window, const QPoint& screenPoint, unsigned long time) {
        peer = window;
        peerVersion = std::min(awareVersion(window), protocolVersion);
        if (peerVersion < 3) return false;
        xcb_set_selection_owner(connection, source, selection, uint32_t(time));
        QPoint point = nativePoint(screenPoint);
        uint32_t packed = (uint32_t(uint16_t(point.x())) << 16) | uint16_t(point.y());
        statusSeen = false;
        accepted = false;
        // Up to three types fit the message itself; the one offered is the URL list.
        sendMessage(window, enter, {source, peerVersion << 24, uriList, 0, 0});
        sendMessage(window, position, {source, 0, packed, uint32_t(time), actionCopy});
        return waitFor(statusSeen, answerTimeout) && accepted;
    }

    void sendMessage(xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
        xcb_client_message_event_t message;
        memset(&message, 0, sizeof message);
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = type;
        int i = 0;
        for (uint32_t value : data)
            message.data.data32[i++] = value;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }

    // Waits, without taking the user's input, until flag is set or the time is up.
    bool waitFor(const bool& flag, int milliseconds) {
        if (flag) return true;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(milliseconds);
        waiting = &loop;
        while (!flag && timer.isActive())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        waiting = nullptr;
        return flag;
    }

    // The target's question for the selection: the URL list, or which types there are.
    void answerRequest(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
        bool answered = true;
        if (request.selection == selection && request.target == uriList) {
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                uriList, 8, uint32_t(offered.size()), offered.constData());
        } else if (request.selection == selection && request.target == targets) {
            const xcb_atom_t types[] = {targets, uriList};
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, 2, types);
        } else {
            answered = false;
        }
        xcb_selection_notify_event_t notify;
        memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = answered ? property : xcb_atom_t(XCB_NONE);
        xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(connection);
    }

    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    xcb_window_t source = XCB_NONE;
    xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, actionCopy,
        uriList, targets;
    xcb_window_t peer = XCB_NONE; // the target of the exchange in progress
    uint32_t peerVersion = 0;
    QByteArray offered; // the URL list on offer, one per line
    bool statusSeen = false, accepted = false, finishedSeen = false, dropTaken = false;
    QEventLoop* waiting = nullptr;
};

#endif

} // namespace

std::unique_ptr<DropTargets> desktopDropTargets() {
#ifdef QUORVANE_HAVE_XCB
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* connection = x11->connection())
            return std::make_unique<X11DropTargets>(connection);
#endif
    return std::make_unique<NoDropTargets>();
}
