// A burst of connect-and-reset (what a port scan does) against the simulator's TCP listener:
// all connections are started at once, each is reset as soon as it is made, and then a
// device connects and is answered. Figures: how long until every connection of the burst was
// made, the resets per second, connections that failed, and the device's answer time after.
// With a listen backlog of 5 the burst lost SYNs to a full queue and waited on their resends
// (500 resets took 40 s); the listener's backlog is now 128.
//
// Usage: reset_burst [--count N] [--sim PATH]      (not a test: it prints its figures)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int connect_nonblocking(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void reset(int fd)
{
    const linger now{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(fd);
}

// A device's command and its answer; milliseconds, or -1 when no answer came in 10 s.
qint64 answer_ms(quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    const int fd = connect_nonblocking(port);
    pollfd ready{fd, POLLOUT, 0};
    if (fd < 0 || ::poll(&ready, 1, 10000) != 1)
        return -1;
    if (::write(fd, "RAD\r\n", 5) != 5) {
        std::fprintf(stderr, "write: %s\n", std::strerror(errno));
        return -1;
    }
    std::string got;
    while (got.find('\n') == std::string::npos) {
        ready = {fd, POLLIN, 0};
        char buffer[64];
        if (::poll(&ready, 1, 10000) != 1)
            return -1;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            std::fprintf(stderr, "read: %zd %s\n", n, std::strerror(errno));
            return -1;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return got == "ADON\r\n" ? clock.elapsed() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int count = 500;
    QString sim = QStringLiteral(TQZ_SIM_PATH);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--sim") == 0)
            sim = QString::fromLocal8Bit(argv[i + 1]);
    }
    QProcess device;
    device.start(sim, {QStringLiteral("--tcp-listen"), QStringLiteral("0")});
    if (!device.waitForReadyRead(10000)) {
        std::fprintf(stderr, "reset_burst: the simulator did not start\n");
        return 1;
    }
    const QByteArray line = device.readLine().trimmed();
    const quint16 port = static_cast<quint16>(line.mid(line.lastIndexOf(':') + 1).toUInt());

    QElapsedTimer clock;
    clock.start();
    std::vector<int> pending;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const int fd = connect_nonblocking(port);
        if (fd < 0)
            ++failed;
        else
            pending.push_back(fd);
    }
    int made = 0;
    while (!pending.empty() && clock.elapsed() < 120000) {
        std::vector<pollfd> polls;
        for (const int fd : pending)
            polls.push_back({fd, POLLOUT, 0});
        ::poll(polls.data(), polls.size(), 100);
        std::vector<int> left;
        for (const pollfd& p : polls) {
            if ((p.revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
                left.push_back(p.fd);
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error == 0)
                ++made;
            else
                ++failed;
            reset(p.fd);
        }
        pending.swap(left);
    }
    const qint64 burst_ms = clock.elapsed();
    for (const int fd : pending)
        reset(fd);
    const qint64 answered = answer_ms(port);
    std::printf("reset burst of %d connections: %d made and reset, %d failed, %zu still pending, %lld ms "
                "(%.0f resets/s); a device's answer afterwards: %lld ms\n",
                count, made, failed, pending.size(), static_cast<long long>(burst_ms),
                burst_ms > 0 ? made * 1000.0 / static_cast<double>(burst_ms) : 0.0,
                static_cast<long long>(answered));
    device.terminate();
    device.waitForFinished(5000);
    return answered >= 0 ? 0 : 1;
}
