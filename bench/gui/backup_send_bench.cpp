// The send-all dialog's backup before a send against a fast device: the simulator over
// loopback TCP, the program in this process (offscreen) with "高速" on, so every step goes as
// soon as the reply of the one before has come. Prints the wall time from 設定 to the closed
// dialog of the send alone and of the backup then the send (307 reads, the file, 306 sends),
// each the median and the fastest of N rounds.
//
//     backup_send_bench [N]      (default 5)
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/model/preferences.h"
#include "event_wait.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "sim_client.h"

namespace {

// One send from the dialog: the milliseconds from the press to the closed dialog, -1 when
// it did not finish.
double one_send(SimClient& client, bool backup)
{
    SendAllDialog dialog(client.app->dialogs());
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(backup);
    QElapsedTimer timer;
    timer.start();
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    if (!wait_until([&] { return !dialog.isVisible(); }, 120000) || dialog.result() != 2)
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void report(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-22s median %8.1f ms   fastest %8.1f ms   (%zu rounds)\n", name, ms[ms.size() / 2],
                ms.front(), ms.size());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::unique_ptr<QApplication> application = make_bench_application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    SimClient client;
    const std::filesystem::path backups = client.env.dir() / "backups";
    client.env.preference(std::string(tqz::kKeyBackupFolder), backups.string());
    if (!client.start({QStringLiteral("--mac"), QStringLiteral("02-00-00-00-0B-01")})) {
        std::fprintf(stderr, "%s\n", qPrintable(client.error));
        return 1;
    }
    std::vector<double> plain;
    std::vector<double> backed_up;
    for (int round = 0; round < rounds; ++round) {
        const double a = one_send(client, false);
        const double b = one_send(client, true);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a send did not finish\n");
            return 1;
        }
        plain.push_back(a);
        backed_up.push_back(b);
    }
    std::printf("send-all, 高速, loopback TCP against the simulator\n");
    report("send alone", plain);
    report("backup, then send", backed_up);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(backups))
        ++files;
    std::printf("backups written: %zu\n", files);
    return 0;
}
