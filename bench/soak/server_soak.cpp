// A soak of the program's server role, offscreen, in this process: the program (gui_lib) listens
// from its server dialog; 96 simulated devices connect and the 97th is closed at once; then,
// with 94 simulated devices and one device of this process connected, connect/disconnect
// cycles take the last slot and are refused on the 97th, and that one device floods the
// program with garbage while another device is the target, first with the server dialog open,
// then with it closed. Figures: the program's resident memory and open descriptors before and
// after, the target's answers, the cycles per second.
//
// Usage: server_soak [--cycles N] [--flood-seconds S] [--sim PATH]
// Exit status 0 when the target always answered, the memory after the soak is within 5 MB of
// before and no descriptor is left open; 1 otherwise.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gui/app/application.h"
#include "core/link/command_link.h"
#include "core/link/reply_dispatch.h"
#include "core/model/preferences.h"
#include "gui/link/tcp_server_dialog.h"
#include "gui/ui/user_interface.h"

namespace {

constexpr const char* kFirmware = "9.87";

// Boxes are counted (and printed), questions answered Yes; no file dialogs.
class SoakUi : public UserInterface {
public:
    void message(std::string_view caption, std::string_view text, tqz::BoxIcon, bool) override
    {
        ++boxes;
        std::fprintf(stderr, "box [%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
    }
    bool ask(std::string_view, std::string_view) override { return true; }
    std::optional<QString> choose_open_file(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QString> choose_save_file(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    int boxes = 0;
};

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
    }
    return -1;
}

// What each open descriptor is ("socket:[n]", "pipe:[n]", a path), the one that reads the
// folder left out.
std::multiset<std::string> descriptor_kinds()
{
    std::multiset<std::string> kinds;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.find("/proc/") == std::string::npos)
            kinds.insert(target.rfind("anon_inode:", 0) == 0 ? target : target.substr(0, target.find('[')));
    }
    return kinds;
}

int open_descriptors()
{
    return static_cast<int>(descriptor_kinds().size());
}

int open_sockets()
{
    return static_cast<int>(descriptor_kinds().count("socket:"));
}

void print_descriptor_kinds(const char* when)
{
    std::map<std::string, int> counts;
    for (const std::string& kind : descriptor_kinds())
        ++counts[kind];
    std::printf("  descriptors %s:", when);
    for (const auto& [kind, count] : counts)
        std::printf(" %s %d", kind.c_str(), count);
    std::error_code ec;
    const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task", ec),
                                       std::filesystem::directory_iterator());
    std::map<std::string, int> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++names[name];
    }
    std::printf("; %ld threads:", static_cast<long>(threads));
    for (const auto& [name, count] : names)
        std::printf(" %s %d", name.c_str(), count);
    std::printf("\n");
}

// Runs the event loop until `done` holds or `timeout_ms` passed. Objects the program let go
// with deleteLater go as they would in its own event loop.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

int used_slots(const tqz::LinkState& link)
{
    int used = 0;
    for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot)
        used += link.clients[static_cast<std::size_t>(slot)].in_use ? 1 : 0;
    return used;
}

int connect_raw(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the peer has closed `fd` (end of file waiting).
bool closed_by_peer(int fd)
{
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return got == 0;
}

// A device of this process that writes garbage (random bytes with line ends, lines past the
// limit, replies of every kind) as fast as the program takes it, while `flooding` is set.
class Flooder {
public:
    explicit Flooder(int fd) : fd_(fd)
    {
        timeval wait{0, 100000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        thread_ = std::thread([this] { run(); });
    }
    ~Flooder()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::atomic<bool> flooding{false};
    std::atomic<long long> sent{0};

private:
    void run()
    {
        std::mt19937 random(470);
        std::string block(64 * 1024, '\0');
        const std::vector<std::string> words{"GO\r\n", "E3\r\n", "MENU\r\n", "VN0.00\r\n",
                                             "CA001",  "\n",     "\r\n"};
        while (!stop_) {
            if (!flooding) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            for (std::size_t i = 0; i < block.size();) {
                if (random() % 16 == 0) {
                    const std::string& word = words[random() % words.size()];
                    block.replace(i, std::min(word.size(), block.size() - i), word, 0,
                                  std::min(word.size(), block.size() - i));
                    i += word.size();
                } else {
                    block[i++] = static_cast<char>(random());
                }
            }
            const ssize_t written = ::send(fd_, block.data(), block.size(), MSG_NOSIGNAL);
            if (written > 0)
                sent += written;
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Figures {
    int failures = 0;
    void check(bool ok, const char* what)
    {
        if (!ok) {
            ++failures;
            std::printf("FAILED: %s\n", what);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    int cycles = 10000;
    int flood_seconds = 10;
    QString sim = QStringLiteral(TQZ_SIM_PATH);
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--cycles")
            cycles = std::atoi(argv[i + 1]);
        else if (name == "--flood-seconds")
            flood_seconds = std::atoi(argv[i + 1]);
        else if (name == "--sim")
            sim = QString::fromLocal8Bit(argv[i + 1]);
    }

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("config"));
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const std::filesystem::path preferences = std::filesystem::path(home.path().toStdString()) / "config" /
                                              std::string(tqz::kPreferencesFileName);
    tqz::write_preference(preferences, tqz::kKeyInterface, 1);
    tqz::write_preference(preferences, tqz::kKeyClientServer, 1);
    tqz::write_preference(preferences, tqz::kKeyPortNumber, std::to_string(port));

    auto owned_ui = std::make_unique<SoakUi>();
    SoakUi* ui = owned_ui.get();
    Application app(std::move(owned_ui));
    if (!app.start()) {
        std::puts("FAILED: the program did not start");
        return 1;
    }
    tqz::LinkState& link = app.link();
    Figures figures;
    const int descriptors_idle = open_descriptors();
    const int sockets_idle = open_sockets();
    print_descriptor_kinds("of the idle program");

    auto dialog = std::make_unique<TcpServerDialog>(app.dialogs());
    dialog->show();
    dialog->findChild<QPushButton*>(QStringLiteral("connect"))->click();
    figures.check(app.tcp().listening(), "the program listens");

    const auto start_devices = [&](int count) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(sim);
        process->setArguments({QStringLiteral("--tcp-connect"), QStringLiteral("127.0.0.1:%1").arg(port),
                               QStringLiteral("--count"), QString::number(count),
                               QStringLiteral("--firmware"), QString::fromLatin1(kFirmware)});
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start();
        process->waitForStarted();
        return process;
    };
    const auto stop_devices = [](QProcess& process) {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    };

    // 96 devices, and the 97th.
    QElapsedTimer clock;
    clock.start();
    {
        auto devices = start_devices(96);
        figures.check(pump_until([&] { return used_slots(link) == 96; }, 60000), "96 devices connect");
        std::printf("96 devices connected in %lld ms\n", static_cast<long long>(clock.elapsed()));
        const int extra = connect_raw(port);
        const bool refused = pump_until([&] { return closed_by_peer(extra); }, 10000);
        figures.check(refused && used_slots(link) == 96, "the 97th device is closed at once, the 96 stay");
        std::printf("the 97th device was %s; slots in use: %d\n", refused ? "closed at once" : "NOT closed",
                    used_slots(link));
        ::close(extra);
        stop_devices(*devices);
        figures.check(pump_until([&] { return used_slots(link) == 0; }),
                      "every slot is freed when they leave");
    }

    // 94 simulated devices, the flooding device in slot 95; the target is slot 1.
    auto devices = start_devices(94);
    figures.check(pump_until([&] { return used_slots(link) == 94; }, 60000), "94 devices connect");
    Flooder flooder(connect_raw(port));
    figures.check(pump_until([&] { return used_slots(link) == 95; }), "the flooding device connects");
    link.select_number = 1;
    link.tcp_connected = 1;

    int answered = 0;
    int unanswered = 0;
    const auto ask_target = [&] {
        app.image().firmware_version = "0.00";
        const int boxes = ui->boxes;
        tqz::send_command(app.session(), "RVN\r\n");  // the reply is dispatched within the send
        if (app.image().firmware_version == kFirmware && ui->boxes == boxes)
            ++answered;
        else
            ++unanswered;
    };

    // Connect/disconnect cycles: two devices at once while one slot is free: one takes the
    // slot, the other is closed at once; then the one in the slot leaves.
    const auto cycle = [&] {
        const int a = connect_raw(port);
        const int b = connect_raw(port);
        const bool settled = pump_until(
            [&] { return used_slots(link) == 96 && (closed_by_peer(a) || closed_by_peer(b)); }, 10000);
        ::close(a);
        ::close(b);
        const bool freed = pump_until([&] { return used_slots(link) == 95; }, 10000);
        return settled && freed;
    };
    for (int i = 0; i < 200; ++i)  // warm-up: the program's allocations reach their steady state
        cycle();
    ask_target();
    pump_until([] { return false; }, 500);
    const long memory_before = resident_kib();
    const int descriptors_before = open_descriptors();
    const int sockets_before = open_sockets();
    std::printf("before the soak: resident %.1f MB, %d descriptors (%d idle before listening)\n",
                memory_before / 1024.0, descriptors_before, descriptors_idle);
    print_descriptor_kinds("before the soak");

    int failed_cycles = 0;
    clock.restart();
    for (int i = 0; i < cycles; ++i) {
        if (!cycle())
            ++failed_cycles;
        if (i % 500 == 0)
            ask_target();
    }
    const double cycle_seconds = clock.elapsed() / 1000.0;
    std::printf("%d connect/disconnect cycles in %.1f s (%.0f a second), %d failed\n", cycles, cycle_seconds,
                cycles / cycle_seconds, failed_cycles);
    figures.check(failed_cycles == 0, "every cycle takes the free slot and refuses the 97th");

    // The flood, while commands go to the target: with the server dialog open, then closed.
    for (const bool dialog_open : {true, false}) {
        if (!dialog_open)
            dialog.reset();
        const long long sent_before = flooder.sent;
        const int answered_before = answered;
        flooder.flooding = true;
        clock.restart();
        while (clock.elapsed() < flood_seconds * 1000LL) {
            ask_target();
            pump_until([] { return false; }, 50);
        }
        flooder.flooding = false;
        std::printf(
            "flood with the server dialog %s: %.1f MB of garbage taken in %d s; the target answered %d "
            "commands; resident %.1f MB\n",
            dialog_open ? "open" : "closed", (flooder.sent - sent_before) / 1048576.0, flood_seconds,
            answered - answered_before, resident_kib() / 1024.0);
        if (dialog_open) {
            pump_until([] { return false; }, 500);
            const long memory_after = resident_kib();
            const int descriptors_after = open_descriptors();
            const int sockets_after = open_sockets();
            std::printf(
                "after the soak: resident %.1f MB (%+.1f MB), %d descriptors (%+d), %d sockets (%+d)\n",
                memory_after / 1024.0, (memory_after - memory_before) / 1024.0, descriptors_after,
                descriptors_after - descriptors_before, sockets_after, sockets_after - sockets_before);
            figures.check(memory_after - memory_before <= 5 * 1024, "memory within 5 MB of before");
            print_descriptor_kinds("after the soak");
            figures.check(sockets_after == sockets_before, "no socket left open");
        }
    }
    ask_target();
    pump_until([] { return false; }, 500);
    const long memory_closed = resident_kib();
    std::printf("after the flood with the dialog closed: resident %.1f MB (%+.1f MB from before the soak)\n",
                memory_closed / 1024.0, (memory_closed - memory_before) / 1024.0);
    figures.check(memory_closed - memory_before <= 5 * 1024, "memory within 5 MB of before, dialog closed");
    std::printf("the target answered %d of %d commands\n", answered, answered + unanswered);
    figures.check(unanswered == 0, "the target answers every command");

    // Everything closed: back to the descriptors of the idle program.
    app.tcp().tcp_close_all();
    stop_devices(*devices);
    pump_until([] { return false; }, 500);
    print_descriptor_kinds("at the end");
    const int sockets_end = open_sockets() - 1;  // the flooding device's own end stays
    std::printf("after closing every socket: %d sockets of the program (%d when idle); %d descriptors "
                "(Qt's threads keep their event descriptors)\n",
                sockets_end, sockets_idle, open_descriptors());
    figures.check(sockets_end == sockets_idle, "every socket closed");
    std::printf("%s\n", figures.failures == 0 ? "soak held" : "soak FAILED");
    return figures.failures == 0 ? 0 : 1;
}
