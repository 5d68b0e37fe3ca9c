// "検索" in the TCP/IP client dialog: finds the devices on a network (by default the network of
// the PC's own interface) with the scanner the tool's scan uses, and lists each with its
// address, firmware version and MAC address. A double-click on a device hands its address
// to the dialog, which adds it to the host list.
#pragma once

#include <QGroupBox>
#include <QString>
#include <functional>

#include "device_scanner.h"
#include "core/model/config_image.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class DeviceSearchBox : public QGroupBox {
public:
    // `port`: the device port to try, asked at each search.
    DeviceSearchBox(std::function<int()> port, QWidget* parent = nullptr);

    void on_chosen(std::function<void(const tqz::Ipv4&)> callback) { chosen_ = std::move(callback); }

    // The network of the first interface that is up and has an IPv4 address, as
    // "192.168.1.0/24"; a network larger than a /24 is narrowed to the /24 of the PC's address.
    // Empty when there is none.
    static QString interface_network();

    // The "検索" button: starts a search of the network in the field, or stops one.
    void search();

private:
    void found(const tqz::FoundDevice& device);
    void finished();

    std::function<int()> port_;
    std::function<void(const tqz::Ipv4&)> chosen_;
    QLineEdit* network_ = nullptr;
    QPushButton* search_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* status_ = nullptr;
    tqz::DeviceScanner scanner_;
};
