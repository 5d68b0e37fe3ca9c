/*
 * Brings up the simulator, then the program, then the connection between them. The order matters:
 * the program's settings need the port the simulator reports, and the client dialog needs the
 * running program. Each stage that fails leaves its reason in error and ends the start.
 */
#include "sim_client.h"

#include <QPushButton>

#include "gui/link/tcp_client_dialog.h"
#include "core/model/preferences.h"

bool SimClient::start(const QStringList& sim_arguments)
{
    // Port 0 lets the system pick a free port, which is read back below.
    QStringList arguments{QStringLiteral("--tcp-listen"), QStringLiteral("0")};
    arguments << sim_arguments;
    sim = std::make_unique<SimRunner>(arguments, QString::fromStdString(env.dir().string()));
    const quint16 port = sim->wait_for_port();
    if (port == 0) {
        error = QStringLiteral("the simulator did not listen");
        return false;
    }
    env.use_loopback_client(port);
    app = env.start_application();
    if (!app) {
        error = QStringLiteral("the program did not start");
        return false;
    }
    TcpClientDialog dialog(app->dialogs());
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("connect"))->click();
    if (!env.ui->wait_for("Socket 接続 OK")) {
        error = QStringLiteral("no connection to the simulator");
        return false;
    }
    dialog.done(1);
    // Drops the connection message, so a test's own counts start from zero.
    env.ui->clear();
    return true;
}

QString SimClient::frame(int count) const
{
    if (!sim->wait_for_frames(count))
        return QStringLiteral("(no frame %1)").arg(count);
    // Frames are numbered from 1: frame(3) reads index 2, even if more have arrived since.
    return sim->frames().at(count - 1);
}
