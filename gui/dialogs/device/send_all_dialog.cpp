#include "dialogs/device/send_all_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "link/bulk_steps.h"

SendAllDialog::SendAllDialog(const DialogContext& context, QWidget* parent)
    : SettingsDialog(context, QStringLiteral("全項目の設定"), Replies::dispatched, parent)
{
    auto* start = make_button(QStringLiteral("send_all"), QStringLiteral("設定"), this);
    connect(start, &QPushButton::clicked, this,
            [this] { start_bulk(tqz::send_all_plan(), tqz::kSendAllPeriodMs, true, true); });

    auto* row = new QHBoxLayout;
    row->addWidget(make_group(QStringLiteral("スレーブアドレス"), make_slave_address_combo(true, this), nullptr), 1);
    row->addWidget(start, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(make_progress_group(this));
    layout->addWidget(make_close_button(this), 0, Qt::AlignRight);  // id 1 is not handled

    progress_bar()->setRange(0, tqz::kSendAllSteps);
    reset_corner_clicks();
    apply_client_title(QStringLiteral("全項目の設定"));
}

void SendAllDialog::bulk_finished()
{
    done(2);
}
