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
}

void TcpServerDialog::refresh_client_list()
{
    const tqz::LinkState& state = link();
    int used = 0;
    for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot)
        used += state.clients[static_cast<std::size_t>(slot)].in_use ? 1 : 0;
    clients_->clear();
    if (used != 0) {
        connect_->setEnabled(false);
        port_->setEnabled(false);
        for (int slot = 1; slot <= tqz::kMaxServerDevices; ++slot) {
            const auto& entry = state.clients[static_cast<std::size_t>(slot)];
            if (entry.in_use)
                clients_->addItem(QString::fromStdString(entry.address));
        }
        if (state.select_number >= 1 && state.select_number <= tqz::kMaxServerDevices)
            place_->setText(QString::fromStdString(state.clients[static_cast<std::size_t>(state.select_number)].address));
    } else {
        disconnect_->setEnabled(false);
    }
    show_port_number();
}

void TcpServerDialog::start_listening()
{
    if (context().tcp.tcp_listen(this)) {
        connect_->setEnabled(false);
        disconnect_->setEnabled(true);
    }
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
            place_->setText(QString::fromStdString(entry.address));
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
    connect_->setEnabled(true);
    disconnect_->setEnabled(false);
    place_->setText(QString(16, QLatin1Char(' ')));
    clients_->clear();
    link().select_number = -1;
    link().tcp_connected = 0;
}
