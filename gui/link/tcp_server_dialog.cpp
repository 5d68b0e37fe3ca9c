/*
 * Shows the server side of the TCP/IP link and turns clicks into link calls. The client table in
 * the link state is what counts: refresh_client_list rebuilds the list box from it, and the
 * transport calls that again as devices come and go. A double click writes select_number, the slot
 * that later commands go to. The address fields are stored without outer white space and parsed
 * only when listening starts.
 */
#include "gui/link/tcp_server_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/link/tcp_link.h"
#include "core/model/preferences.h"

TcpServerDialog::TcpServerDialog(const DialogContext& context, QWidget* parent)
    : TcpLinkDialog(context, QStringLiteral("TCP/IPの設定（Server）"), parent)
{
    place_ = new QLineEdit(this);
    place_->setObjectName(QStringLiteral("transmission_place"));
    place_->setAccessibleName(QStringLiteral("Transmission place"));
    place_->setReadOnly(true);
    listen_address_ = new QLineEdit(QString::fromStdString(link().listen_address), this);
    listen_address_->setObjectName(QStringLiteral("listen_address"));
    listen_address_->setAccessibleName(QStringLiteral("Listen Address"));
    listen_address_->setPlaceholderText(QStringLiteral("every interface"));
    allow_devices_ = new QLineEdit(QString::fromStdString(link().allow_devices), this);
    allow_devices_->setObjectName(QStringLiteral("allow_devices"));
    allow_devices_->setAccessibleName(QStringLiteral("Allowed Devices"));
    allow_devices_->setPlaceholderText(QStringLiteral("every device (e.g. 192.168.1.0/24, 10.0.0.5)"));
    // Connected after both fields got their stored texts, so only later edits write to the link
    // state.
    connect(listen_address_, &QLineEdit::textChanged, this,
            [this](const QString& text) { link().listen_address = text.trimmed().toStdString(); });
    connect(allow_devices_, &QLineEdit::textChanged, this,
            [this](const QString& text) { link().allow_devices = text.trimmed().toStdString(); });
    clients_ = new QListWidget(this);
    clients_->setObjectName(QStringLiteral("client_list"));
    clients_->setAccessibleName(QStringLiteral("Client List"));
    auto* close = make_close_button(this);

    auto* place_box = new QGroupBox(QStringLiteral("Transmission place"), this);
    (new QHBoxLayout(place_box))->addWidget(place_);
    auto* list_box = new QGroupBox(QStringLiteral("Client List"), this);
    (new QHBoxLayout(list_box))->addWidget(clients_);
    auto* peers_box = new QGroupBox(QStringLiteral("Devices"), this);
    auto* peers = new QFormLayout(peers_box);
    peers->addRow(QStringLiteral("Listen Address"), listen_address_);
    peers->addRow(QStringLiteral("Allowed Devices"), allow_devices_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(place_box);
    layout->addWidget(list_box);
    layout->addWidget(peers_box);
    layout->addWidget(make_port_group());
    layout->addWidget(close, 0, Qt::AlignRight);

    connect(connect_, &QPushButton::clicked, this, &TcpServerDialog::start_listening);
    connect(disconnect_, &QPushButton::clicked, this, &TcpServerDialog::stop);
    connect(clients_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { select_device(clients_->row(item)); });

    refresh_client_list();
    // Last step: from here on the transport may call refresh_client_list, which needs the controls
    // built above.
    attach_to_link();
}

QString TcpServerDialog::device_text(const tqz::ClientSlot& entry)
{
    const QString address = QString::fromStdString(entry.address);
    // Port 0 counts as not known, so the address then stands without ":0".
    return entry.port == 0 ? address : address + QStringLiteral(":%1").arg(entry.port);
}

// Free slots are skipped, so a row number is not a slot number: with slots 1 and 3 in use, row 1
// shows slot 3. select_device counts in the same way and must stay in step with this loop.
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
    // The port and address fields can be edited only while nothing listens and no slot is in use,
    // since tcp_listen reads them once, at the start.
    port_->setEnabled(!listening && used == 0);
    listen_address_->setEnabled(!listening && used == 0);
    allow_devices_->setEnabled(!listening && used == 0);
    show_port_number();
}

void TcpServerDialog::done(int result)
{
    // Both texts are saved whatever the result is, and without a check.
    write_preference(tqz::kKeyListenAddress, link().listen_address);
    write_preference(tqz::kKeyAllowDevices, link().allow_devices);
    TcpLinkDialog::done(result);
}

void TcpServerDialog::start_listening()
{
    // On false the transport has already shown its box, and the controls stay as they were.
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
        // Counts used slots from 0 until the clicked row is reached: row 1 with slots 1 and 3 in
        // use selects slot 3.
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
    // Blanked here because refresh_client_list leaves this text alone when no slot is selected.
    place_->setText(QString(16, QLatin1Char(' ')));
    link().select_number = -1;
    link().tcp_connected = 0;
    // Needed even though close_socket refreshes the list for each device: with no device connected
    // no such call comes, and the buttons would still show a listening server.
    refresh_client_list();
}
