/*
 * Edits the host list in the shared link state, copies the changes to the preferences and drives
 * the client connection. add_host, delete_host and select_host change the state and end in
 * show_choice, which redraws the address fields and the marks from it. connect_host only starts a
 * connection; connect_completed sets the flag and the buttons once it stands, and a timer runs
 * follow_link_state to notice its loss. Rows of the list widget and indexes of host_list must stay
 * in step, because each is used to look up the other.
 */
#include "gui/link/tcp_client_dialog.h"

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/link/commands.h"
#include "gui/link/device_search_box.h"
#include "gui/link/tcp_link.h"
#include "gui/link/ip_address_edit.h"
#include "core/model/preferences.h"

namespace {

QIcon blank_icon(const QSize& size)
{
    QPixmap blank(size);
    // A new pixmap has undefined contents, so it must be filled before use.
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

}  // namespace

QString TcpClientDialog::host_entry_text(const tqz::Ipv4& address)
{
    // Each byte is padded with zeros to three digits, so 10 shows as 010 and the entries have
    // equal length.
    return QStringLiteral("%1 .%2 .%3 .%4")
        .arg(address[0], 3, 10, QLatin1Char('0'))
        .arg(address[1], 3, 10, QLatin1Char('0'))
        .arg(address[2], 3, 10, QLatin1Char('0'))
        .arg(address[3], 3, 10, QLatin1Char('0'));
}

TcpClientDialog::TcpClientDialog(const DialogContext& context, QWidget* parent)
    : TcpLinkDialog(context, QStringLiteral("TCP/IPの設定（Client）"), parent)
{
    address_ = new IpAddressEdit(this);
    address_->setObjectName(QStringLiteral("host_address"));
    address_->setAccessibleName(QStringLiteral("Host IP Address"));
    address_->set_accessible_names(QStringLiteral("Host IP Address"));
    auto* add = make_button(QStringLiteral("add"), QStringLiteral("追加"), this);
    hosts_ = new QListWidget(this);
    hosts_->setObjectName(QStringLiteral("host_list"));
    hosts_->setAccessibleName(QStringLiteral("Host List"));
    // The icons are as tall as a line of text, so they follow the font size.
    const int mark = hosts_->fontMetrics().height();
    hosts_->setIconSize(QSize(mark, mark));
    auto* remove = make_button(QStringLiteral("delete"), QStringLiteral("削除"), this);
    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    set->setDefault(true);

    auto* host_box = new QGroupBox(QStringLiteral("Host IP Address"), this);
    auto* host_layout = new QHBoxLayout(host_box);
    host_layout->addWidget(address_, 1);
    host_layout->addWidget(add);
    auto* list_box = new QGroupBox(QStringLiteral("Host List"), this);
    auto* list_layout = new QGridLayout(list_box);
    list_layout->addWidget(hosts_, 0, 0, 2, 1);
    list_layout->addWidget(remove, 0, 1, Qt::AlignTop);
    list_layout->addWidget(set, 1, 1, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(host_box);
    layout->addWidget(list_box);
    layout->addWidget(make_port_group());
    // Devices found on the network go into the host list (each once).
    auto* search = new DeviceSearchBox(
        [this] { return tqz::parse_port_number(image().port_number).value_or(0); }, this);
    // An address already in the list changes nothing, not even the address fields. A new one is
    // put into those fields first because add_host reads it from there.
    search->on_chosen([this](const tqz::Ipv4& found) {
        const tqz::LinkState& state = link();
        for (int entry = 0; entry < std::min(state.list_count, tqz::kMaxHosts); ++entry) {
            if (state.host_list[static_cast<std::size_t>(entry)] == found)
                return;
        }
        address_->set_address(found);
        add_host();
    });
    layout->addWidget(search);

    const tqz::LinkState& state = link();
    // A count above kMaxHosts is cut down before it serves as a bound for indexes into host_list.
    const int count = std::min(state.list_count, tqz::kMaxHosts);
    for (int entry = 0; entry < count; ++entry)
        hosts_->addItem(host_entry_text(state.host_list[static_cast<std::size_t>(entry)]));
    show_choice();
    show_port_number();
    // With a flag other than 0 or 1 both buttons are disabled.
    connect_->setEnabled(state.tcp_connected == 0);
    disconnect_->setEnabled(state.tcp_connected == 1);
    auto* follow = new QTimer(this);
    follow->setInterval(kFollowMs);
    connect(follow, &QTimer::timeout, this, &TcpClientDialog::follow_link_state);
    follow->start();

    connect(add, &QPushButton::clicked, this, &TcpClientDialog::add_host);
    connect(address_, &IpAddressEdit::return_pressed, this, &TcpClientDialog::add_host);
    connect(remove, &QPushButton::clicked, this, &TcpClientDialog::delete_host);
    // Closes the dialog with result 1; the host list needs no saving here because each edit has
    // already written it.
    connect(set, &QPushButton::clicked, this, [this] { done(1); });
    connect(hosts_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { select_host(hosts_->row(item)); });
    connect(connect_, &QPushButton::clicked, this, &TcpClientDialog::connect_host);
    connect(disconnect_, &QPushButton::clicked, this, &TcpClientDialog::disconnect_host);
    // Attached last: a connection that completed while no dialog was open may be announced now,
    // and connect_completed needs the buttons and the list.
    attach_to_link();
}

void TcpClientDialog::show_choice()
{
    const tqz::LinkState& state = link();
    const int count = std::min(state.list_count, tqz::kMaxHosts);
    // The stored choice may lie outside the list, for example 2 with two hosts; the address fields
    // are then cleared.
    const bool chosen = state.select_number >= 0 && state.select_number < count;
    if (chosen)
        address_->set_address(state.host_list[static_cast<std::size_t>(state.select_number)]);
    else
        address_->clear();
    // Holds no value when no client socket is connected; a tick needs both this peer and the flag.
    const std::optional<TcpPeer> peer = context().tcp.connected_client();
    for (int row = 0; row < hosts_->count(); ++row) {
        QListWidgetItem* item = hosts_->item(row);
        const bool is_chosen = row == state.select_number;
        // The match is by address and not by the chosen row, so the tick stays on the connected
        // host when the operator chooses another.
        const bool is_connected = state.tcp_connected == 1 && peer && row < count &&
                                  peer->address == state.host_list[static_cast<std::size_t>(row)];
        // Starting from the list's own font takes the bold off a row that is no longer chosen. A
        // row that is both chosen and connected shows the tick and stays bold.
        QFont font = hosts_->font();
        font.setBold(is_chosen);
        item->setFont(font);
        // Every entry has an icon, a blank one when it is neither, so that the numbers line up.
        if (is_connected)
            item->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        else if (is_chosen)
            item->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        else
            item->setIcon(blank_icon(hosts_->iconSize()));
        QStringList marks;
        if (is_chosen)
            marks << kChosenMark;
        if (is_connected)
            marks << kConnectedMark;
        // Bold type and icons tell a screen reader nothing, so the marks are added to the text it
        // reads. Rows without marks get the plain text again, which removes earlier marks.
        item->setData(Qt::AccessibleTextRole,
                      marks.isEmpty() ? item->text()
                                      : item->text() + QLatin1Char(' ') + marks.join(QLatin1Char(' ')));
        item->setToolTip(marks.join(QLatin1Char(' ')));
    }
}

void TcpClientDialog::write_host_keys(int entry)
{
    const tqz::Ipv4& host = link().host_list[static_cast<std::size_t>(entry)];
    for (int byte = 0; byte < 4; ++byte)
        write_preference(tqz::host_key(entry, byte), host[static_cast<std::size_t>(byte)]);
}

void TcpClientDialog::add_host()
{
    tqz::LinkState& state = link();
    // The count is also the index of the new entry, so a negative one is refused as well.
    if (state.list_count < 0 || state.list_count >= tqz::kMaxHosts)
        return;  // the list is full
    const int entry = state.list_count;
    // The host goes behind the last one: with three hosts it takes index 3 and the count becomes
    // 4.
    state.host_list[static_cast<std::size_t>(entry)] = address_->address();
    hosts_->insertItem(entry, host_entry_text(state.host_list[static_cast<std::size_t>(entry)]));
    state.list_count = entry + 1;
    write_preference(tqz::kKeyListCount, state.list_count);
    write_host_keys(entry);
    // This sets the address fields back to the chosen host, so the typed address must have been
    // taken over before.
    show_choice();
}

void TcpClientDialog::delete_host()
{
    tqz::LinkState& state = link();
    // The highlighted entry, not the one that merely has the focus.
    const QList<QListWidgetItem*> highlighted = hosts_->selectedItems();
    const int row = highlighted.isEmpty() ? -1 : hosts_->row(highlighted.front());
    // Without a highlighted entry row is -1 and nothing is deleted.
    if (state.list_count == 0 || row < 0 || row >= state.list_count)
        return;
    // takeItem gives up the ownership of the item, so it has to be deleted here.
    delete hosts_->takeItem(row);
    // Nothing is highlighted afterwards, so a second press deletes nothing.
    hosts_->clearSelection();
    // Removing a row can make Qt move the current row to a neighbour; -1 drops it, and NoUpdate
    // leaves the selection empty.
    hosts_->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    state.list_count -= 1;
    write_preference(tqz::kKeyListCount, state.list_count);
    // The count is already lowered, so entry + 1 reaches just the former last host. Deleting row 1
    // of four copies 2 to 1 and 3 to 2. Keys before the row need no rewrite, and those of the
    // former last host lie beyond the stored count.
    for (int entry = row; entry < state.list_count; ++entry) {
        state.host_list[static_cast<std::size_t>(entry)] =
            state.host_list[static_cast<std::size_t>(entry + 1)];
        write_host_keys(entry);
    }
    show_choice();
}

void TcpClientDialog::select_host(int row)
{
    tqz::LinkState& state = link();
    if (state.list_count == 0 || row < 0)
        return;
    // The choice is kept as a row index; show_choice then copies that host into the address
    // fields.
    state.select_number = row;
    write_preference(tqz::kKeySelectNumber, row);
    show_choice();
}

void TcpClientDialog::connect_host()
{
    // Success here does not mean connected yet, so the buttons stay as they are until
    // connect_completed runs.
    if (!context().tcp.tcp_connect(this))
        link().tcp_connected = 0;
}

void TcpClientDialog::connect_completed()
{
    tqz::show_success(session().prompter, "Socket 接続 OK");
    connect_->setEnabled(false);
    disconnect_->setEnabled(true);
    // From here on follow_link_state watches the connection; it returns at once while the flag is
    // not 1.
    link().tcp_connected = 1;
    show_choice();
}

void TcpClientDialog::follow_link_state()
{
    // Up since the connection completed; the socket is gone when the device closed it.
    if (link().tcp_connected != 1 || context().tcp.connected_client())
        return;
    // With the flag at 0 the next ticks return early, so this reset runs once for each lost
    // connection.
    link().tcp_connected = 0;
    connect_->setEnabled(true);
    disconnect_->setEnabled(false);
    show_choice();
}

void TcpClientDialog::disconnect_host()
{
    if (link().tcp_connected == 0)
        return;
    context().tcp.tcp_close_all();
    // Cleared before the message, so a timer tick while a box is open does not treat the closed
    // socket as a loss.
    link().tcp_connected = 0;
    tqz::show_success(session().prompter, "Socket 切断 OK");
    connect_->setEnabled(true);
    disconnect_->setEnabled(false);
    show_choice();
}
