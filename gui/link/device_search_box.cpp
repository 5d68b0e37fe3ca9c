/*
 * Runs a network scan from one button and lists the devices as they are found. search() checks the
 * network and the port and starts the scanner, which reports back through found() for a device and
 * finished() at the end. The scanner's running state decides whether the button starts or stops a
 * search, and its caption is changed to match. Each row carries its address as a number, which
 * serves both the sorting and the double-click that hands the address on.
 */
#include "gui/link/device_search_box.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QTreeWidget>
#include <string>

#include "core/link/device_scan.h"

namespace {

// Shared by the constructor, the stop path and finished(), so the button gets the same caption
// back however a search ends.
QString search_text()
{
    return QStringLiteral("検索");
}

}  // namespace

DeviceSearchBox::DeviceSearchBox(std::function<int()> port, QWidget* parent)
    : QGroupBox(QStringLiteral("検索"), parent), port_(std::move(port)), scanner_(this)
{
    network_ = new QLineEdit(interface_network(), this);
    network_->setObjectName(QStringLiteral("search_network"));
    network_->setAccessibleName(QStringLiteral("ネットワーク"));
    network_->setPlaceholderText(QStringLiteral("192.168.1.0/24"));
    auto* label = new QLabel(QStringLiteral("ネットワーク"), this);
    label->setBuddy(network_);
    search_ = new QPushButton(search_text(), this);
    search_->setObjectName(QStringLiteral("search"));
    // In a dialog a push button is auto-default, so without this it could become the button that
    // Enter presses.
    search_->setAutoDefault(false);
    results_ = new QTreeWidget(this);
    results_->setObjectName(QStringLiteral("search_results"));
    results_->setAccessibleName(QStringLiteral("見つかった機器"));
    results_->setRootIsDecorated(false);
    results_->setColumnCount(3);
    results_->setHeaderLabels(
        {QStringLiteral("アドレス"), QStringLiteral("バージョン"), QStringLiteral("MAC アドレス")});
    results_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    results_->setToolTip(QStringLiteral("ダブルクリックでホストリストに追加します"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("search_status"));
    status_->setAccessibleName(QStringLiteral("検索の状態"));
    status_->setWordWrap(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(network_, 0, 1);
    layout->addWidget(search_, 0, 2);
    layout->addWidget(results_, 1, 0, 1, 3);
    layout->addWidget(status_, 2, 0, 1, 3);

    scanner_.on_found([this](const tqz::FoundDevice& device) { found(device); });
    scanner_.on_finished([this] { finished(); });
    connect(search_, &QPushButton::clicked, this, &DeviceSearchBox::search);
    connect(network_, &QLineEdit::returnPressed, this, &DeviceSearchBox::search);
    connect(results_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The number holds the first octet in its top byte: 0xC0A8010A is split into 192, 168, 1
        // and 10. Nothing happens on a double-click until on_chosen has set a callback.
        const auto address = item->data(0, Qt::UserRole).toUInt();
        if (chosen_)
            chosen_({static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                     static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)});
    });
}

QString DeviceSearchBox::interface_network()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The longer prefix wins: a /16 is narrowed to /24, while a /28 stays /28. An unknown
            // prefix length, which Qt gives as -1, becomes 24 too.
            const int prefix = std::max(entry.prefixLength(), 24);
            return QString::fromStdString(tqz::network_text(entry.ip().toIPv4Address(), prefix));
        }
    }
    return {};
}

void DeviceSearchBox::search()
{
    // The same button, or Enter in the network field, stops a running scan. The devices found so
    // far stay in the list, and the status shows their number.
    if (scanner_.running()) {
        scanner_.stop();
        search_->setText(search_text());
        status_->setText(QStringLiteral("検索を中止しました（%1 台）").arg(results_->topLevelItemCount()));
        return;
    }
    std::string error;
    const std::optional<tqz::ScanNetwork> network = tqz::parse_scan_network(
        network_->text().trimmed().toStdString(), &error);
    if (!network) {
        status_->setText(
            QStringLiteral("ネットワークは 192.168.1.0/24 のように入力してください（/16 まで）"));
        network_->setFocus();
        return;
    }
    // The port is read at each search, so a change in the dialog counts at once. A missing
    // callback gives 0 and is refused like any number outside 1 to 65535, which also keeps the
    // cast to quint16 below from cutting the value.
    const int port = port_ ? port_() : 0;
    if (port < 1 || port > 65535) {
        status_->setText(QStringLiteral("ポート番号は 1～65535 の数字を設定してください。"));
        return;
    }
    // Cleared only after both inputs have passed, so a mistyped network or port leaves the earlier
    // results in place.
    results_->clear();
    search_->setText(QStringLiteral("中止"));
    status_->setText(QStringLiteral("検索中: %1 ポート %2")
                         .arg(QString::fromStdString(tqz::network_text(network->network, network->prefix)))
                         .arg(port));
    scanner_.start(network->hosts(), static_cast<quint16>(port));
}

void DeviceSearchBox::found(const tqz::FoundDevice& device)
{
    auto* item = new QTreeWidgetItem(
        {QString::fromStdString(tqz::ipv4_text(device.address) + ":" + std::to_string(device.port)),
         QString::fromStdString(device.version), QString::fromStdString(device.mac)});
    item->setData(0, Qt::UserRole, device.address);
    item->setData(0, Qt::AccessibleTextRole,
                  item->text(0) + QLatin1Char(' ') + item->text(1) + QLatin1Char(' ') + item->text(2));
    // In address order, as they come.
    int row = 0;
    // Stops at the first row whose address is not smaller. With .5 and .20 listed, .9 passes row
    // 0, stops at row 1 and is inserted between them; an address larger than all the others goes
    // to the end.
    while (row < results_->topLevelItemCount() &&
           results_->topLevelItem(row)->data(0, Qt::UserRole).toUInt() < device.address)
        ++row;
    results_->insertTopLevelItem(row, item);
}

void DeviceSearchBox::finished()
{
    search_->setText(search_text());
    const int count = results_->topLevelItemCount();
    status_->setText(
        count == 0 ? QStringLiteral("機器は見つかりませんでした")
                   : QStringLiteral("%1 台見つかりました（ダブルクリックでホストリストに追加）").arg(count));
}
