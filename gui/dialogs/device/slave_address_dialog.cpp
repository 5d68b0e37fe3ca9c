#include "gui/dialogs/device/slave_address_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/ui/dialog_size.h"

SlaveAddressDialog::SlaveAddressDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("スレーブアドレスの設定"), Replies::ignored, parent)
{
    // Unlike the other dialogs' slave-address combos this one is never disabled.
    auto* combo = make_combo(
        QStringLiteral("slave_address"), slave_address_entries(true), link().target_address,
        [this](int index) { link().target_address = index; }, this);
    auto* box = make_group(QStringLiteral("スレーブアドレス"), combo, nullptr);

    // Only Close ends it: Enter does nothing here.
    auto* close = make_close_button(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(close, 0, Qt::AlignRight);

    reset_corner_clicks();
    apply_client_title(QStringLiteral("スレーブアドレスの設定 "));
    fix_dialog_size(this);
}
