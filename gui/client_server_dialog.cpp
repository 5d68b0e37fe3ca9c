/*
 * Offers the two TCP/IP roles in a combo box whose handler stores a choice in the link settings
 * and the preferences together. The button sends nothing and only ends the dialog with result 1.
 */
#include "client_server_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "application.h"
#include "model/preferences.h"

ClientServerDialog::ClientServerDialog(Application& app, QWidget* parent)
    : SettingsDialog(app, QStringLiteral("クライアント/サーバー"), Replies::ignored, parent)
{
    // While connected, -1 goes in instead of the stored role and the box is disabled, so the role
    // cannot change under a live link.
    const bool connected = link().tcp_connected != 0;
    // The position in the list is the stored value, Client 0 and Server 1, so reordering the
    // entries would change the meaning of saved preferences.
    auto* combo = make_combo(QStringLiteral("client_server"), {QStringLiteral("Client"), QStringLiteral("Server")},
                             connected ? -1 : link().client_server, [this](int index) {
                                 link().client_server = index;
                                 this->app().write_preference(tqz::kKeyClientServer, index);
                             }, this);
    combo->setEnabled(!connected);
    auto* box = new QGroupBox(QStringLiteral("選択"), this);
    (new QHBoxLayout(box))->addWidget(combo);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, [this] { done(1); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(set, 0, Qt::AlignRight);
    reset_corner_clicks();
}
