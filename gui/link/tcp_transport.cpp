/*
 * Runs the TCP/IP link in both roles: one client socket to a chosen host, or a listening server
 * with a table of device sockets. Connection, error and close signals are queued and then passed
 * through the guard, so they are handled one at a time and outside a reply wait; received bytes
 * are dealt with at once. slots_ and the client table of link_ share one slot index, filled in
 * accept_pending and emptied in close_socket. A command goes out with write, and receive then
 * waits for the reply in a nested event loop.
 */
#include "gui/link/tcp_transport.h"

#include <algorithm>

#include <QEventLoop>
#include <QHostAddress>
#include <QString>
#include <QTimer>

#include "gui/link/reentrancy_guard.h"
#include "gui/link/socket_write.h"
#include "core/link/failure_detail.h"
#include "core/model/preferences.h"

namespace {

QString dotted(const tqz::Ipv4& address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

QString peer_text(const QTcpSocket* socket)
{
    bool ipv4 = false;
    const quint32 address = socket->peerAddress().toIPv4Address(&ipv4);
    if (!ipv4)
        return socket->peerAddress().toString();
    return QHostAddress(address).toString();
}

std::optional<TcpPeer> peer_of(const QTcpSocket* socket)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return std::nullopt;
    bool ipv4 = false;
    const quint32 address = socket->peerAddress().toIPv4Address(&ipv4);
    TcpPeer peer;
    if (ipv4) {
        for (int byte = 0; byte < 4; ++byte)
            peer.address[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(address >>
                                                                                     (24 - 8 * byte));
    }
    peer.port = socket->peerPort();
    return peer;
}

}  // namespace

TcpTransport::TcpTransport(tqz::LinkState& link, tqz::ConfigImage& image, tqz::Prompter& prompter,
                           ReentrancyGuard& guard, QObject* parent)
    : QObject(parent), link_(link), image_(image), prompter_(prompter), guard_(guard)
{
}

TcpTransport::~TcpTransport()
{
    // The sockets and the server are children that the QObject base destroys after the members of
    // this class are gone, so they are cut off from the handlers first.
    for (auto& socket : slots_) {
        if (socket)
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
    }
    if (client_)
        QObject::disconnect(client_, nullptr, nullptr, nullptr);
    if (server_)
        QObject::disconnect(server_, nullptr, nullptr, nullptr);
}

void TcpTransport::box(const QString& text, tqz::BoxIcon icon)
{
    prompter_.message(tqz::kAppCaption, text.toStdString(), icon, false);
}

// Looks the socket up in client_ and slots_, so it must be called before close_socket, which takes
// the socket out of both.
QString TcpTransport::place_of(QTcpSocket* socket) const
{
    if (socket == client_)
        return QString::fromStdString(tqz::link_place_text(link_, image_));
    return QString::fromStdString(tqz::server_slot_text(link_, slot_of(socket)));
}

quint16 TcpTransport::port() const
{
    // The text is converted on each call, so an edited port counts from the next connect or
    // listen; a server that already listens keeps its port.
    return static_cast<quint16>(tqz::preference_to_int(image_.port_number));
}

quint16 TcpTransport::listening_port() const
{
    return server_ ? server_->serverPort() : 0;
}

bool TcpTransport::connecting() const
{
    return client_ && (client_->state() == QAbstractSocket::HostLookupState ||
                       client_->state() == QAbstractSocket::ConnectingState);
}

std::optional<TcpPeer> TcpTransport::connected_client() const
{
    return peer_of(client_);
}

std::optional<TcpPeer> TcpTransport::device(int slot) const
{
    if (slot < 1 || slot > tqz::kMaxServerDevices)
        return std::nullopt;
    return peer_of(slots_[static_cast<std::size_t>(slot)]);
}

QTcpSocket* TcpTransport::hold_device(int slot)
{
    if (slot < 1 || slot > tqz::kMaxServerDevices)
        return nullptr;
    QTcpSocket* socket = slots_[static_cast<std::size_t>(slot)];
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return nullptr;
    // The flag makes the readyRead handler of watch_socket leave the bytes for the holder. The
    // socket still belongs to the transport, and close_socket clears the flag so that the next
    // device in the slot does not start out held.
    held_[static_cast<std::size_t>(slot)] = true;
    return socket;
}

void TcpTransport::release_device(int slot)
{
    if (slot >= 1 && slot <= tqz::kMaxServerDevices)
        held_[static_cast<std::size_t>(slot)] = false;
}

int TcpTransport::slot_of(const QTcpSocket* socket) const
{
    // Slots count from 1 and 0 means not found, which is also the result for the client socket.
    // Pass a real socket: null would match the first empty slot.
    for (int slot = 1; slot < tqz::kClientSlots; ++slot) {
        if (slots_[static_cast<std::size_t>(slot)] == socket)
            return slot;
    }
    return 0;
}

QTcpSocket* TcpTransport::socket_for(const tqz::LinkState& link) const
{
    // select_number has two meanings: as client it is an entry of the host list and plays no part
    // here, as server it is the slot of the chosen device, and 0 gives no socket.
    if (!tqz::is_server(link))
        return client_;
    if (link.select_number < 1 || link.select_number > tqz::kMaxServerDevices)
        return nullptr;
    return slots_[static_cast<std::size_t>(link.select_number)];
}

SocketWindow* TcpTransport::window() const
{
    // window_ alone cannot tell whether the dialog still exists, so it is handed out only while
    // window_object_ is set. Callers ask again each time instead of keeping the pointer across
    // queued work.
    return window_object_ ? window_ : nullptr;
}

void TcpTransport::attach(SocketWindow* window)
{
    if (!window)
        return;
    window_object_ = window->socket_window_object();
    window_ = window;
    // What waited for a dialog is taken once this one runs (its controls exist by then).
    QMetaObject::invokeMethod(
        this,
        [this] {
            // By the time this runs the dialog may have closed or another may have attached, so
            // the current window is asked for rather than the argument used. tcp_connect and
            // tcp_listen attach too; running this again does nothing when no completion or device
            // waits.
            guard_.run_or_defer([this] {
                SocketWindow* open = this->window();
                if (!open)
                    return;
                if (completion_waits_)
                    complete_connection();
                if (open->takes_devices())
                    accept_pending();
            });
        },
        Qt::QueuedConnection);
}

void TcpTransport::detach(SocketWindow* window)
{
    // The latest dialog to attach receives the events, so an older one that ends afterwards must
    // not detach its successor.
    if (window_ != window)
        return;
    window_ = nullptr;
    window_object_ = nullptr;
}

void TcpTransport::watch_socket(QTcpSocket* socket)
{
    // The queued handlers can run after the socket has been deleted; the QPointer is null by then
    // and they do nothing.
    const QPointer<QTcpSocket> watched(socket);
    // Queued, so that nothing of this runs inside a reply wait; guarded, so that no box of
    // it opens inside other link work.
    connect(
        socket, &QTcpSocket::connected, this,
        [this, watched] {
            guard_.run_or_defer([this, watched] {
                // A connection that was replaced by a newer attempt in the meantime completes
                // nothing.
                if (watched && watched == client_)
                    complete_connection();
            });
        },
        Qt::QueuedConnection);
    // An error and a disconnect may both arrive for one socket. Whichever runs first closes it,
    // and the other finds it in neither client_ nor slots_ and returns.
    connect(
        socket, &QTcpSocket::disconnected, this,
        [this, watched] {
            guard_.run_or_defer([this, watched] {
                if (watched)
                    close_socket(watched);
            });
        },
        Qt::QueuedConnection);
    connect(
        socket, &QTcpSocket::errorOccurred, this,
        [this, watched](QAbstractSocket::SocketError error) {
            guard_.run_or_defer([this, watched, error] {
                if (watched)
                    on_socket_error(watched, error);
            });
        },
        Qt::QueuedConnection);
    // This connection is direct, unlike the others: the bytes must be judged while awaited_ and
    // held_ still describe the moment they arrived. For the client socket slot_of gives 0, an
    // index that hold_device never marks, so only awaited_ protects its bytes.
    connect(socket, &QTcpSocket::readyRead, this, [this, watched] {
        // Bytes that belong to no command (none is awaited on this socket) are taken off the
        // socket and dropped, so that they are never read as the reply of a later command.
        if (watched && watched != awaited_ && !held_[static_cast<std::size_t>(slot_of(watched))])
            watched->readAll();
    });
}

void TcpTransport::complete_connection()
{
    SocketWindow* open = window();
    // With no dialog open the completion is remembered and attach calls this again later. The
    // state is checked because the host may have closed the connection while the event was queued.
    completion_waits_ = open == nullptr;
    if (open && client_ && client_->state() == QAbstractSocket::ConnectedState)
        open->connect_completed();
}

bool TcpTransport::tcp_connect(SocketWindow* window)
{
    attach(window);
    // The old client goes first, since client_ holds one socket; a late connected event of it then
    // fails the comparison with client_ and completes nothing.
    if (client_)
        close_socket(client_);
    completion_waits_ = false;
    const int entry = link_.select_number;
    // The count is capped at kMaxHosts so that the index stays inside host_list even if the stored
    // count is larger. With three hosts, entries 0 to 2 pass and 3 is refused.
    const int hosts = std::min(link_.list_count, tqz::kMaxHosts);
    if (entry < 0 || entry >= hosts) {
        box(QStringLiteral("接続できません\nno host of the list is selected"));
        return false;
    }
    auto* socket = new QTcpSocket(this);
    client_ = socket;
    watch_socket(socket);
    socket->connectToHost(QHostAddress(dotted(link_.host_list[static_cast<std::size_t>(entry)])), port());
    // An attempt can fail before connectToHost returns; otherwise the outcome comes later through
    // the signals. The box text is built before close_socket because place_of needs client_. The
    // queued error event of this failure finds the socket closed afterwards and shows no second
    // box.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        box(QStringLiteral("接続できません\n") + place_of(socket) + QStringLiteral(": ") +
            socket->errorString());
        close_socket(socket);
        return false;
    }
    return true;
}

bool TcpTransport::tcp_listen(SocketWindow* window)
{
    attach(window);
    // A server that already listens is kept as it is, so changed texts for the address or the
    // allowed devices take effect only after tcp_close_all and a new listen.
    if (server_)
        return true;
    // The preferences' texts are checked here, where they are used: a wrong one refuses the
    // listen with its reason rather than listen wider or take other devices than meant.
    std::string wrong;
    const std::optional<tqz::Ipv4> address = tqz::parse_listen_address(link_.listen_address, &wrong);
    if (!address) {
        box(QStringLiteral("待ち受けアドレスが正しくありません (listen_address)\n") +
            QString::fromStdString(wrong));
        return false;
    }
    std::optional<tqz::PeerAllowList> allowed = tqz::parse_peer_allow_list(link_.allow_devices, &wrong);
    if (!allowed) {
        box(QStringLiteral("接続を許可する機器が正しくありません (allow_devices)\n") +
            QString::fromStdString(wrong));
        return false;
    }
    const quint32 host = quint32{(*address)[0]} << 24 | quint32{(*address)[1]} << 16 |
                         quint32{(*address)[2]} << 8 | (*address)[3];
    auto* server = new QTcpServer(this);
    server->setListenBacklogSize(kListenBacklog);
    if (!server->listen(host == 0 ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(host), port())) {
        const QAbstractSocket::SocketError error = server->serverError();
        if (error == QAbstractSocket::AddressInUseError || error == QAbstractSocket::SocketAccessError ||
            error == QAbstractSocket::SocketAddressNotAvailableError)
            box(QStringLiteral("Bindできません\n") + server->errorString());
        else
            box(QStringLiteral("WINSOCK.DLLの listen() からのエラー。[%1]\n").arg(static_cast<int>(error)) +
                server->errorString());
        delete server;
        return false;
    }
    // server_ is set only once listening has succeeded, so a failed try leaves it null and can be
    // repeated. The allow list is stored before control returns to the event loop, hence before a
    // device can be accepted.
    server_ = server;
    allowed_ = std::move(*allowed);
    // Devices are accepted while a server dialog is open; the ones that connect meanwhile
    // wait in the server's queue until one opens.
    connect(
        server, &QTcpServer::newConnection, this,
        [this] {
            guard_.run_or_defer([this] {
                if (SocketWindow* open = this->window(); open && open->takes_devices())
                    accept_pending();
            });
        },
        Qt::QueuedConnection);
    connect(
        server, &QTcpServer::acceptError, this,
        [this](QAbstractSocket::SocketError error) {
            guard_.run_or_defer([this, error] {
                box(QStringLiteral("WINSOCK.DLLの accept() からのエラー。[%1]").arg(static_cast<int>(error)) +
                    (server_ ? QStringLiteral("\n") + server_->errorString() : QString()));
            });
        },
        Qt::QueuedConnection);
    return true;
}

void TcpTransport::accept_pending()
{
    // One call empties the queue, so several newConnection events for the same batch do no harm.
    // server_ is tested on each pass because it is null once the link has been closed.
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (!socket)
            break;
        // The server owns the sockets it hands out and would delete them with itself; as children
        // of the transport they live until close_socket.
        socket->setParent(this);
        // A refused socket has already been aborted and scheduled for deletion by the check, so it
        // must not be touched again here.
        if (!peer_allowed_here(socket))
            continue;
        const int slot = tqz::first_free_client_slot(link_);
        if (slot == 0 || socket->state() != QAbstractSocket::ConnectedState) {
            // All 96 device slots are taken, or the device left while it waited.
            socket->close();
            socket->deleteLater();
            continue;
        }
        watch_socket(socket);
        slots_[static_cast<std::size_t>(slot)] = socket;
        auto& entry = link_.clients[static_cast<std::size_t>(slot)];
        entry.in_use = true;
        entry.address = peer_text(socket).toStdString();
        entry.port = socket->peerPort();
        // Bytes it sent while it waited belong to no command.
        socket->readAll();
        if (SocketWindow* open = window())
            open->refresh_client_list();
    }
}

bool TcpTransport::peer_allowed_here(QTcpSocket* socket)
{
    bool ipv4 = false;
    const quint32 peer = socket->peerAddress().toIPv4Address(&ipv4);
    const tqz::Ipv4 address{static_cast<std::uint8_t>(peer >> 24), static_cast<std::uint8_t>(peer >> 16),
                            static_cast<std::uint8_t>(peer >> 8), static_cast<std::uint8_t>(peer)};
    // A peer without an IPv4 address is refused whatever the list says, because address is then
    // only a placeholder of zeros.
    if (ipv4 && tqz::peer_allowed(allowed_, address))
        return true;
    // Closed before it is sent anything or given a slot, and named in the trace.
    if (trace_ != nullptr)
        trace_->record_event("tcp server", "refused " + peer_text(socket).toStdString() + ":" +
                                               std::to_string(socket->peerPort()) +
                                               ": not in allow_devices (" +
                                               tqz::peer_allow_list_text(allowed_) + ")");
    socket->abort();
    socket->deleteLater();
    return false;
}

void TcpTransport::on_socket_error(QTcpSocket* socket, QAbstractSocket::SocketError error)
{
    // The peer's close is the close event, handled through `disconnected`.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    if (socket != client_ && slot_of(socket) == 0)
        return;  // closed already
    // The place is read while the socket is still registered, and the socket is closed only after
    // the box. Link events that come in while the box is open wait in the guard, so they do not
    // close it underneath.
    tqz::show_error(prompter_, (QStringLiteral("ソケットイベントにエラーが発生しました。\n") +
                                place_of(socket) + QStringLiteral(": ") + socket->errorString())
                                   .toStdString());
    close_socket(socket);
}

void TcpTransport::close_socket(QTcpSocket* socket)
{
    // Both roles are looked up before anything is cleared. A socket found in neither was closed
    // earlier, which makes a repeated call harmless.
    const int slot = slot_of(socket);
    const bool is_client = socket == client_;
    if (slot == 0 && !is_client)
        return;
    // Signals are cut before close() so that closing does not report itself as a disconnect.
    // Deletion is left to the event loop because the caller may still be using the socket further
    // up the stack.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->close();
    socket->deleteLater();
    if (is_client) {
        client_ = nullptr;
        completion_waits_ = false;
    }
    if (slot != 0) {
        slots_[static_cast<std::size_t>(slot)] = nullptr;
        held_[static_cast<std::size_t>(slot)] = false;
        auto& entry = link_.clients[static_cast<std::size_t>(slot)];
        entry.in_use = false;
        entry.address.assign(1, ' ');  // a freed slot holds one space
        entry.port = 0;
        if (SocketWindow* open = window())
            open->refresh_client_list();
    }
}

void TcpTransport::tcp_close_all()
{
    // The server goes first so that no further device can join while the slots are emptied.
    // close_socket frees each entry and refreshes the open dialog, and the link state is reset
    // last, when no socket refers to it.
    if (server_) {
        QObject::disconnect(server_, nullptr, nullptr, nullptr);
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    if (client_)
        close_socket(client_);
    for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot) {
        if (QTcpSocket* socket = slots_[static_cast<std::size_t>(slot)])
            close_socket(socket);
    }
    tqz::reset_link_state(link_);
}

bool TcpTransport::write(const tqz::LinkState& link, std::string_view command)
{
    // The socket is chosen by the state passed in, not by link_, and receive must be given the
    // same selection to read the reply from the same device.
    return write_command(socket_for(link), command);
}

void TcpTransport::wait_for_bytes(QTcpSocket* socket, std::chrono::steady_clock::time_point reply_deadline)
{
    // Rounding up keeps a short rest alive: 0.3 ms left becomes a wait of 1 ms instead of none. A
    // deadline already passed gives 0 or less and returns at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(reply_deadline -
                                                                   std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Whatever can end the wait stops the loop: bytes, a disconnect, an error, the deletion of the
    // socket or the timer. The function does not say which; receive finds out from the socket.
    connect(socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(socket, &QObject::destroyed, &loop, &QEventLoop::quit);
    const auto wait = [&] {
        // Must be set before the loop starts, or the readyRead handler of watch_socket would drop
        // the reply before receive could read it.
        awaited_ = socket;
        deadline.start(static_cast<int>(left.count()));
        // Painting and timers go on; mouse and keys wait in the queue until the loop ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        awaited_ = nullptr;
    };
    // Every send of the program runs under the guard, so that nothing of the link (a
    // dispatch, a bulk tick, a further send) starts inside the wait; one that does not is
    // put under it here.
    if (guard_.busy())
        wait();
    else
        guard_.run_if_free(wait);
}

long TcpTransport::receive(const tqz::LinkState& link, char* buffer, std::size_t capacity,
                           std::chrono::steady_clock::time_point deadline)
{
    // Returns the number of bytes read, 0 when the connection is closed, and -1 when there is no
    // socket or nothing came before the deadline. The QPointer is needed because the socket may be
    // deleted during the wait.
    const QPointer<QTcpSocket> socket = socket_for(link);
    if (!socket)
        return -1;
    if (socket->bytesAvailable() == 0 && socket->state() == QAbstractSocket::ConnectedState)
        wait_for_bytes(socket, deadline);
    if (!socket)
        return 0;  // closed while waiting
    // Buffered bytes are looked at before the state, so a device that replies and closes
    // immediately still has its reply read; the close shows as 0 on a later call. At most capacity
    // bytes are taken and the rest stays in the socket.
    if (socket->bytesAvailable() > 0)
        return static_cast<long>(socket->read(buffer, static_cast<qint64>(capacity)));
    if (socket->state() != QAbstractSocket::ConnectedState)
        return 0;  // the peer closed the connection
    return -1;
}
