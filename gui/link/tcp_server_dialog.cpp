#include "link/tcp_server_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/tcp_link.h"
#include "model/preferences.h"

TcpServerDialog::TcpServerDialog(const DialogContext& context, QWidget* parent)
    : TcpLinkDialog(context, QStringLiteral("TCP/IPの設定（Server）"), parent)
{
    place_ = new QLineEdit(this);
    place_->setObjectName(QStringLiteral("transmission_place"));
    place_->setAccessibleName(QStringLiteral("Transmission place"));
    place_->setReadOnly(true);
    clients_ = new QListWidget(this);
    clients_->setObjectName(QStringLiteral("client_list"));
    clients_->setAccessibleName(QStringLiteral("Client List"));
    auto* close = make_close_button(this);

    auto* place_box = new QGroupBox(QStringLiteral("Transmission place"), this);
    (new QHBoxLayout(place_box))->addWidget(place_);
    auto* list_box = new QGroupBox(QStringLiteral("Client List"), this);
    (new QHBoxLayout(list_box))->addWidget(clients_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(place_box);
    layout->addWidget(list_box);
    layout->addWidget(make_port_group());
    layout->addWidget(close, 0, Qt::AlignRight);

    connect(connect_, &QPushButton::clicked, this, &TcpServerDialog::start_listening);
    connect(disconnect_, &QPushButton::clicked, this, &TcpServerDialog::stop);
    connect(clients_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { select_device(clients_->row(item)); });

    refresh_client_list();
    attach_to_link();
}

QString TcpServerDialog::device_text(const tqz::ClientSlot& entry)
{
    const QString address = QString::fromStdString(entry.address);
    return entry.port == 0 ? address : address + QStringLiteral(":%1").arg(entry.port);
}

void TcpServerDialog::refresh_client_list()
{
    const tqz::LinkState& state = link();
    int used = 0;
    clients_->clear();
    for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot) {
        const auto& entry = state.clients[static_cast<std::size_t>(slot)];
        if (!entry.in_use)
            continue;
        ++used;
        clients_->addItem(device_text(entry));
    }
    if (used != 0 && state.select_number >= 1 && state.select_number <= tqz::kMaxServerDevices &&
        state.clients[static_cast<std::size_t>(state.select_number)].in_use)
        place_->setText(device_text(state.clients[static_cast<std::size_t>(state.select_number)]));
    // The buttons tell whether the server listens: "接続" starts it, "切断" stops it, also
    // once the last device has left.
    const bool listening = context().tcp.listening();
    connect_->setEnabled(!listening && used == 0);
    disconnect_->setEnabled(listening || used != 0);
    port_->setEnabled(!listening && used == 0);
    show_port_number();
}

void TcpServerDialog::start_listening()
{
    if (context().tcp.tcp_listen(this))
        refresh_client_list();
}

void TcpServerDialog::select_device(int row)
{
    tqz::LinkState& state = link();
    int seen = 0;
    for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot) {
        const auto& entry = state.clients[static_cast<std::size_t>(slot)];
        if (!entry.in_use)
            continue;
        if (seen++ == row) {
            state.select_number = slot;
            place_->setText(device_text(entry));
            state.tcp_connected = 1;
            return;
        }
    }
    if (seen == 0)
        state.select_number = -1;
}

void TcpServerDialog::stop()
{
    context().tcp.tcp_close_all();
    place_->setText(QString(16, QLatin1Char(' ')));
    link().select_number = -1;
    link().tcp_connected = 0;
    refresh_client_list();
}
