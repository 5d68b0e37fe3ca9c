/*
 * Builds the dialog for the device's Ethernet settings and runs the read that fetches them.
 * Address groups, choice rows and the port row each pair a control with a send command, while the
 * MAC address and version have no such command. The program's image is the shared state:
 * show_stored() copies it into the controls, once at the end of the constructor and again when a
 * read run has finished. The read works directly on that image, without a scratch copy. The member
 * pointers must therefore be filled before show_stored() first runs.
 */
#include "gui/dialogs/device/ethernet_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/link/bulk_steps.h"
#include "gui/dialogs/fast_choice.h"
#include "gui/link/ip_address_edit.h"
#include "gui/text/cp932_codec.h"

namespace {

// Returns a reference into `image`, so it is valid only as long as that image. The ip case leaves
// the switch and shares the final return, which gives every path a result.
const tqz::Ipv4& stored_address(const tqz::ConfigImage& image, tqz::EthAddress which)
{
    switch (which) {
    case tqz::EthAddress::gateway:
        return image.eth_gateway;
    case tqz::EthAddress::active:
        return image.eth_active_address;
    case tqz::EthAddress::ip:
        break;
    }
    return image.eth_ip_address;
}

// The text can still be selected and copied. The object name is how the box can be found from
// outside the dialog.
QLineEdit* read_only_box(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

}  // namespace

// The order matters: address_group() fills addresses_, then combos_, port_, mac_ and version_ are
// set, and only then may show_stored() run, as it dereferences all of them without a check.
EthernetDialog::EthernetDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("プロトコル"), Replies::dispatched, parent)
{
    tqz::ConfigImage& settings = image();
    const QStringList off_on{QStringLiteral("OFF"), QStringLiteral("ON ")};

    auto* grid = new QGridLayout;
    grid->addWidget(
        address_group(QStringLiteral("IP Address"), QStringLiteral("ip_address"), tqz::EthAddress::ip), 0, 0);
    grid->addWidget(address_group(QStringLiteral("Gateway Address"), QStringLiteral("gateway_address"),
                                  tqz::EthAddress::gateway),
                    1, 0);
    grid->addWidget(address_group(QStringLiteral("Active Address"), QStringLiteral("active_address"),
                                  tqz::EthAddress::active),
                    2, 0);

    const SettingsRow subnet = make_choice_row(
        QStringLiteral("Subnet Mask"), QStringLiteral("subnet_mask"),
        {QStringLiteral("Class A"), QStringLiteral("Class B"), QStringLiteral("Class C")},
        settings.eth_subnet_class, tqz::send_eth_subnet);
    // The port is also the PC's TCP/IP port; neither it nor the addresses are in the file.
    const SettingsRow port = make_text_row(
        QStringLiteral("Port Number"), QStringLiteral("port_number"), settings.port_number, 5,
        [](tqz::Session& session) { tqz::send_eth_port(session); }, Kept::not_in_file);
    const SettingsRow connection = make_choice_row(QStringLiteral("Connection Try"),
                                                   QStringLiteral("connection_try"), off_on,
                                                   settings.eth_connection_try, tqz::send_eth_connection_try);
    const SettingsRow keep_alive = make_choice_row(QStringLiteral("Keep Alive"), QStringLiteral("keep_alive"),
                                                   off_on, settings.eth_keep_alive, tqz::send_eth_keep_alive);
    // The image holds the position in this list, not the number shown: a stored 0 selects " 1" and
    // a stored 5 selects " 6".
    QStringList registers;
    for (int value = 1; value <= 6; ++value)
        registers << QStringLiteral(" %1").arg(value);
    const SettingsRow time_register = make_choice_row(
        QStringLiteral("Time Register"), QStringLiteral("time_register"), registers,
        settings.eth_time_register, tqz::send_eth_time_register);
    // show_stored() pairs these with the stored values by position, so a change of order here
    // needs the same change there.
    combos_ = {subnet.combo, connection.combo, keep_alive.combo, time_register.combo};
    port_ = port.edit;
    grid->addWidget(subnet.box, 3, 0);
    grid->addWidget(port.box, 0, 1);
    grid->addWidget(connection.box, 1, 1);
    grid->addWidget(keep_alive.box, 2, 1);
    grid->addWidget(time_register.box, 3, 1);

    mac_ = read_only_box(QStringLiteral("mac_address"), this);
    version_ = read_only_box(QStringLiteral("version_number"), this);
    grid->addWidget(make_group(QStringLiteral("MAC Address"), mac_, nullptr), 4, 0);
    grid->addWidget(make_group(QStringLiteral("Version Number"), version_, nullptr), 4, 1);

    // The read run: no confirmation, no link check; Close comes back for its last interval.
    read_ = make_button(QStringLiteral("read"), QStringLiteral("読み込み"), this);
    fast_ = make_fast_check_box(this, context.preferences);
    connect(read_, &QPushButton::clicked, this, [this] {
        // "高速": the next read goes once the reply to the one before has been handled.
        tqz::BulkRunPlan plan = tqz::ethernet_read_plan();
        plan.paced_by_replies = tqz::paces_by_replies(link(), fast_->isChecked());
        start_bulk(std::move(plan),
                   tqz::bulk_period_ms(link(), tqz::kEthernetReadPeriodMs, fast_->isChecked()), false, false);
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(read_);
    bottom->addWidget(fast_);
    bottom->addWidget(make_progress_group(this, Percent::none), 1);
    bottom->addWidget(make_close_button(this));  // id 1 is not handled: no default button

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    show_stored();
    // One unit of the bar for each step of the read run.
    progress_bar()->setRange(0, tqz::kEthernetReadSteps);
    reset_corner_clicks();
    apply_client_title(QStringLiteral("プロトコルの設定 "));
}

QString EthernetDialog::address_text(const IpAddressEdit* edit)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << edit->field(i)->text();
    return parts.join(QLatin1Char('.'));
}

// Registers the control in addresses_ under its enum value, which show_stored() uses as the index.
// It must therefore run for all three addresses before the first show_stored().
QGroupBox* EthernetDialog::address_group(const QString& title, const QString& name, tqz::EthAddress which)
{
    auto* edit = new IpAddressEdit(this);
    edit->setObjectName(name);
    edit->set_accessible_names(title);
    addresses_[static_cast<std::size_t>(which)] = edit;
    // Stored only now, from what the control shows; a part above 255 or an empty part is
    // refused with a box and nothing changes.
    QPushButton* set = make_set_button(name, [edit, which](tqz::Session& session) {
        tqz::send_eth_address(session, which, address_text(edit).toStdString());
    });
    return make_group(title, edit, set);
}

// Overwrites what the controls show, including address parts typed but not yet set.
void EthernetDialog::show_stored()
{
    const tqz::ConfigImage& settings = image();
    for (const tqz::EthAddress which :
         {tqz::EthAddress::ip, tqz::EthAddress::gateway, tqz::EthAddress::active})
        addresses_[static_cast<std::size_t>(which)]->set_address(stored_address(settings, which));
    // Same order as combos_: subnet, connection try, keep alive, time register.
    const std::array<int, 4> selected{settings.eth_subnet_class, settings.eth_connection_try,
                                      settings.eth_keep_alive, settings.eth_time_register};
    // A stored value outside the list leaves the combo blank instead of showing a wrong entry:
    // with the three subnet classes, 0 to 2 select an entry, while 3 or -1 gives index -1.
    for (std::size_t i = 0; i < combos_.size(); ++i) {
        // The value the field already holds: putting it back stores and marks nothing.
        combos_[i]->setCurrentIndex(selected[i] >= 0 && selected[i] < combos_[i]->count() ? selected[i] : -1);
    }
    // The image keeps these texts in the device's Shift-JIS encoding, so they are converted for
    // display.
    port_->setText(from_cp932(settings.port_number));
    mac_->setText(from_cp932(settings.eth_mac_address));
    version_->setText(from_cp932(settings.firmware_version));
}

// Steps count from 0, so the last of kEthernetReadSteps reads is the one numbered one less.
void EthernetDialog::bulk_step_done(int step)
{
    // After the last read the operator may close; the run ends with the dialog then.
    if (step == tqz::kEthernetReadSteps - 1)
        set_close_enabled(true);
}

// The controls do not follow the image while the run goes on; this brings them all up to date at
// once.
void EthernetDialog::bulk_finished()
{
    show_stored();
}
