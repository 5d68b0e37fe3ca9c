#include "link/tcp_transport.h"

#include <algorithm>

#include <QHostAddress>
#include <QString>

#include "model/preferences.h"
#include "link/reentrancy_guard.h"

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

}  // namespace

TcpTransport::TcpTransport(tqz::LinkState& link, tqz::ConfigImage& image, tqz::Prompter& prompter,
                           ReentrancyGuard& guard, QObject* parent)
    : QObject(parent), link_(link), image_(image), prompter_(prompter), guard_(guard)
{
}

TcpTransport::~TcpTransport()
{
    for (auto& socket : slots_) {
        if (socket)
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
    }
    if (client_)
        QObject::disconnect(client_, nullptr, nullptr, nullptr);
}

void TcpTransport::box(const QString& text, tqz::BoxIcon icon)
{
    prompter_.message(tqz::kAppCaption, text.toStdString(), icon, false);
}

quint16 TcpTransport::port() const
{
    return static_cast<quint16>(tqz::preference_to_int(image_.port_number));
}

quint16 TcpTransport::listening_port() const
{
    return server_ ? server_->serverPort() : 0;
}

int TcpTransport::slot_of(const QTcpSocket* socket) const
{
    for (int slot = 1; slot < tqz::kClientSlots; ++slot) {
        if (slots_[static_cast<std::size_t>(slot)] == socket)
            return slot;
    }
    return 0;
}

QTcpSocket* TcpTransport::socket_for(const tqz::LinkState& link) const
{
    if (!tqz::is_server(link))
        return client_;
    if (link.select_number < 1 || link.select_number > tqz::kMaxServerDevices)
        return nullptr;
    return slots_[static_cast<std::size_t>(link.select_number)];
}

void TcpTransport::watch_socket(QTcpSocket* socket, const Registration& registration)
{
    QObject* context = registration.object;
    if (!context)
        return;
    const QPointer<QTcpSocket> watched(socket);
    // Queued, so that nothing of this runs inside a reply wait; guarded, so that no box of
    // it opens inside other link work.
    connect(socket, &QTcpSocket::connected, context, [this, watched, registration] {
        guard_.run_or_defer([this, watched, registration] {
            // A connection that was replaced by a newer attempt in the meantime completes
            // nothing.
            if (SocketWindow* window = registration.get(); window && watched && watched == client_)
                window->connect_completed();
        });
    }, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::disconnected, context, [this, watched] {
        guard_.run_or_defer([this, watched] {
            if (watched)
                on_socket_closed(watched);
        });
    }, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::errorOccurred, context, [this, watched](QAbstractSocket::SocketError error) {
        guard_.run_or_defer([this, watched, error] {
            if (watched)
                on_socket_error(watched, error);
        });
    }, Qt::QueuedConnection);
    connect(socket, &QTcpSocket::readyRead, context, [this, watched] {
        if (watched && !awaiting_)
            drop_unrequested_bytes(watched);
    });
}

bool TcpTransport::tcp_connect(SocketWindow* window)
{
    if (client_)
        close_socket(client_);
    const int entry = link_.select_number;
    const int hosts = std::min(link_.list_count, tqz::kMaxHosts);
    if (entry < 0 || entry >= hosts) {
        box(QStringLiteral("接続できません\nno host of the list is selected"));
        return false;
    }
    auto* socket = new QTcpSocket(this);
    client_ = socket;
    watch_socket(socket, Registration{window->socket_window_object(), window});
    socket->connectToHost(QHostAddress(dotted(link_.host_list[static_cast<std::size_t>(entry)])), port());
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        box(QStringLiteral("接続できません\n") + socket->errorString());
        close_socket(socket);
        return false;
    }
    return true;
}

bool TcpTransport::tcp_listen(SocketWindow* window)
{
    if (server_)
        return true;
    auto* server = new QTcpServer(this);
    server->setListenBacklogSize(kListenBacklog);
    if (!server->listen(QHostAddress::AnyIPv4, port())) {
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
    server_ = server;
    server_window_ = Registration{window->socket_window_object(), window};
    connect(server, &QTcpServer::newConnection, server_window_.object, [this] {
        guard_.run_or_defer([this] { accept_pending(); });
    }, Qt::QueuedConnection);
    connect(server, &QTcpServer::acceptError, server_window_.object, [this](QAbstractSocket::SocketError error) {
        guard_.run_or_defer([this, error] {
            box(QStringLiteral("WINSOCK.DLLの accept() からのエラー。[%1]").arg(static_cast<int>(error)) +
                (server_ ? QStringLiteral("\n") + server_->errorString() : QString()));
        });
    }, Qt::QueuedConnection);
    return true;
}

void TcpTransport::accept_pending()
{
    while (server_ && server_->hasPendingConnections()) {
        QTcpSocket* socket = server_->nextPendingConnection();
        if (!socket)
            break;
        socket->setParent(this);
        const int slot = tqz::first_free_client_slot(link_);
        if (slot == 0) {
            // All 96 device slots are taken.
            socket->close();
            socket->deleteLater();
            continue;
        }
        watch_socket(socket, server_window_);
        slots_[static_cast<std::size_t>(slot)] = socket;
        auto& entry = link_.clients[static_cast<std::size_t>(slot)];
        entry.in_use = true;
        entry.address = peer_text(socket).toStdString();
        if (SocketWindow* window = server_window_.get())
            window->refresh_client_list();
    }
}

void TcpTransport::on_socket_closed(QTcpSocket* socket)
{
    close_socket(socket);
}

void TcpTransport::on_socket_error(QTcpSocket* socket, QAbstractSocket::SocketError error)
{
    // The peer's close is the close event, handled through `disconnected`.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    if (socket != client_ && slot_of(socket) == 0)
        return;  // closed already
    tqz::show_error(prompter_, (QStringLiteral("ソケットイベントにエラーが発生しました。\n") + socket->errorString()).toStdString());
    close_socket(socket);
}

void TcpTransport::close_socket(QTcpSocket* socket)
{
    const int slot = slot_of(socket);
    const bool is_client = socket == client_;
    if (slot == 0 && !is_client)
        return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->close();
    socket->deleteLater();
    if (is_client)
        client_ = nullptr;
    if (slot != 0) {
        slots_[static_cast<std::size_t>(slot)] = nullptr;
        auto& entry = link_.clients[static_cast<std::size_t>(slot)];
        entry.in_use = false;
        entry.address.assign(1, ' ');  // a freed slot holds one space
        if (SocketWindow* window = server_window_.get())
            window->refresh_client_list();
    }
}

void TcpTransport::tcp_close_all()
{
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

void TcpTransport::drop_unrequested_bytes(QTcpSocket* socket)
{
    // Bytes that come while the TCP/IP dialog is open belong to no command: they are taken
    // off the socket and dropped.
    socket->readAll();
}

bool TcpTransport::write(const tqz::LinkState& link, std::string_view command)
{
    QTcpSocket* socket = socket_for(link);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    const auto size = static_cast<qint64>(command.size());
    if (socket->write(command.data(), size) != size)
        return false;
    socket->flush();
    return true;
}

long TcpTransport::receive(const tqz::LinkState& link, char* buffer, std::size_t capacity)
{
    QTcpSocket* socket = socket_for(link);
    if (!socket)
        return -1;
    awaiting_ = true;
    if (socket->bytesAvailable() == 0 && socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForReadyRead(kReplyWaitMs);
    awaiting_ = false;
    if (socket->bytesAvailable() > 0)
        return static_cast<long>(socket->read(buffer, static_cast<qint64>(capacity)));
    if (socket->state() != QAbstractSocket::ConnectedState)
        return 0;  // the peer closed the connection
    return -1;
}
