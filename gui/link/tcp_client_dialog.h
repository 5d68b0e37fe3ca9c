// The TCP/IP client dialog: keeps the host list (in the preferences), chooses the host to
// connect to (a double-click; a single click only highlights the entry "削除" acts on), edits
// the port, connects and disconnects. The chosen host is shown in bold with an arrow, and
// in the address fields, which are what "接続" uses; the host the link is connected to has a
// tick. Enter in the address fields presses "追加".
#pragma once

#include <QString>

#include "gui/link/tcp_link_dialog.h"

class IpAddressEdit;
class QListWidget;

class TcpClientDialog : public TcpLinkDialog {
    Q_OBJECT
public:
    explicit TcpClientDialog(const DialogContext& context, QWidget* parent = nullptr);

    // "192 .168 .001 .010" for 192.168.1.10.
    static QString host_entry_text(const tqz::Ipv4& address);

    void connect_completed() override;

    // The list entries' marks, as the accessibility tools read them with the entry.
    static inline const QString kChosenMark = QStringLiteral("選択中");
    static inline const QString kConnectedMark = QStringLiteral("接続中");

private:
    void add_host();
    void delete_host();
    void select_host(int row);
    void connect_host();
    void disconnect_host();
    void write_host_keys(int entry);
    // The address fields show the chosen host (empty when none is chosen); the list marks
    // it and the connected host.
    void show_choice();
    // The device closed the connection while the dialog is open: the link is down, and
    // "接続" and "切断" say so (checked every kFollowMs).
    void follow_link_state();
    static constexpr int kFollowMs = 200;

    IpAddressEdit* address_ = nullptr;
    QListWidget* hosts_ = nullptr;
};
