// The Ethernet settings of the device, reached over the serial line: its IP, gateway and
// active addresses (stored only when their "設定" is pressed, and only when every part is a
// number 0..255), subnet class, port (sent only as a number 1..65535), connection try, keep
// alive and time register; and a read run that fetches all of them with the device's MAC
// address and firmware version, shown read-only. No slave-address combo: the commands go to
// the address chosen in another dialog.
#pragma once

#include <array>

#include "gui/dialogs/settings_dialog.h"
#include "core/link/commands.h"

class IpAddressEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class EthernetDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit EthernetDialog(const DialogContext& context, QWidget* parent = nullptr);

    // The text of an address control as the operator sees it: the four fields between dots.
    static QString address_text(const IpAddressEdit* edit);

protected:
    void bulk_step_done(int step) override;
    void bulk_finished() override;

private:
    QGroupBox* address_group(const QString& title, const QString& name, tqz::EthAddress which);
    // Every control shows the image again (after the read run).
    void show_stored();

    std::array<IpAddressEdit*, 3> addresses_{};  // by tqz::EthAddress
    std::array<QComboBox*, 4> combos_{};         // subnet, connection try, keep alive, time register
    QLineEdit* port_ = nullptr;
    QLineEdit* mac_ = nullptr;
    QLineEdit* version_ = nullptr;
    QPushButton* read_ = nullptr;
    QCheckBox* fast_ = nullptr;  // "高速": the read paced by the replies
};
