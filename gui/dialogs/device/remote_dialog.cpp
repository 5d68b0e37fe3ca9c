/*
 * Builds a dialog from two shared pieces: a choice row tied to the image's remote_mode with
 * remote_mode_command, and the connector group, which is given send_remote_connectors to send
 * with.
 */
#include "gui/dialogs/device/remote_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/link/commands.h"

RemoteDialog::RemoteDialog(const DialogContext& context, QWidget* parent)
    : ConnectorDialog(context, QStringLiteral("リモートの設定"), Replies::dispatched, parent)
{
    // Created without a parent: addLayout below hands it to the dialog's layout, which then owns
    // it.
    auto* row = new QHBoxLayout;
    row->addWidget(
        make_choice_row(QStringLiteral("モード"), QStringLiteral("remote_mode"),
                        {QStringLiteral("BINARY"), QStringLiteral("BIT   "), QStringLiteral("OPERATION")},
                        image().remote_mode, tqz::remote_mode_command)
            .box);
    row->addWidget(make_slave_address_group(true));

    // Enter (id 1) and Close (id 2) end the dialog.
    auto* close = make_close_button(this);
    close->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(make_connector_group(tqz::send_remote_connectors));
    layout->addLayout(row);
    layout->addWidget(close, 0, Qt::AlignRight);
    apply_client_title(QStringLiteral("リモートの設定 "));
}
