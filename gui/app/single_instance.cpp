#include "gui/app/single_instance.h"

#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace {

QString socket_beside(const QString& lock_path)
{
    QString path = lock_path;
    if (path.endsWith(QStringLiteral(".lock")))
        path.chop(5);
    return path + QStringLiteral(".socket");
}

}  // namespace

SingleInstance::SingleInstance(const QString& lock_path)
    : lock_(lock_path), socket_path_(socket_beside(lock_path))
{
    // Only a dead owner makes the lock stale, never its age: a copy may run for weeks.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire()
{
    if (lock_.isLocked())
        return true;
    return lock_.tryLock(0);
}

bool SingleInstance::listen()
{
    if (server_)
        return true;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours: a socket left there belongs to a copy that has died.
    QLocalServer::removeServer(socket_path_);
    if (!server->listen(socket_path_)) {
        qWarning("tqz470nrv: a second start cannot reach this copy (%s): %s", qPrintable(socket_path_),
                 qPrintable(server->errorString()));
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::take_connection);
    return true;
}

void SingleInstance::take_connection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessage + 8) {
                socket->abort();  // not a start of this program
                return;
            }
            QDataStream in(socket);
            in.startTransaction();
            QByteArray file;
            in >> file;
            if (!in.commitTransaction())
                return;  // the rest is still on its way
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            emit started_again(file);
        });
    }
}

bool SingleInstance::hand_over(const QByteArray& file) const
{
    if (file.size() > kMaxMessage)
        return false;
    // A local loop rather than the blocking waits: the copy that answers may be this process
    // (the tests), and nothing else runs yet in a second start.
    QLocalSocket socket;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QByteArray answer;
    bool answered = false;
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::connected, &loop, [&] {
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out << file;
        socket.write(message);
    });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.contains('\n')) {
            answered = answer == "ok\n";
            loop.quit();
        }
    });
    deadline.start(kHandOverTimeoutMs);
    socket.connectToServer(socket_path_);
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    return answered;
}

QString SingleInstance::default_lock_path()
{
    QString directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(directory);
    return directory + QStringLiteral("/tqz470nrv.lock");
}
