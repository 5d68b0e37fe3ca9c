#include "dialogs/device/slave_address_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/application.h"

SlaveAddressDialog::SlaveAddressDialog(Application& app, QWidget* parent)
    : SettingsDialog(app, QStringLiteral("スレーブアドレスの設定"), Replies::ignored, parent)
{
    // Unlike the other dialogs' slave-address combos this one is never disabled.
    auto* combo = make_combo(QStringLiteral("slave_address"), slave_address_entries(true), link().target_address,
                             [this](int index) { link().target_address = index; }, this);
    auto* box = new QGroupBox(QStringLiteral("スレーブアドレス"), this);
    auto* box_layout = new QHBoxLayout(box);
    box_layout->addWidget(combo);

    // Only Close ends it: Enter does nothing here.
    auto* close = make_close_button(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(close, 0, Qt::AlignRight);

    reset_corner_clicks();
    apply_client_title(QStringLiteral("スレーブアドレスの設定 "));
}
