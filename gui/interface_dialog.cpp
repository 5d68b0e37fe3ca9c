/*
 * Offers the serial or TCP/IP interface in one combo and stores a pick in the link state and the
 * preferences at once. The button therefore has nothing left to save and only closes the dialog
 * with result 1.
 */
#include "interface_dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "application.h"
#include "model/preferences.h"

InterfaceDialog::InterfaceDialog(Application& app, QWidget* parent)
    : SettingsDialog(app, QStringLiteral("インターフェイスの設定"), Replies::ignored, parent)
{
    // While a TCP/IP link is up, the combo gets index -1, which selects no entry, and is disabled
    // below, so the interface cannot be switched here under a live connection.
    const bool connected = link().tcp_connected != 0;
    auto* combo = make_combo(QStringLiteral("interface"), {QStringLiteral("RS-232C/485"), QStringLiteral("TCP/IP")},
                             connected ? -1 : link().interface_kind, [this](int index) {
                                 link().interface_kind = index;
                                 this->app().write_preference(tqz::kKeyInterface, index);
                             }, this);
    combo->setEnabled(!connected);
    auto* box = new QGroupBox(QStringLiteral("Interface"), this);
    (new QHBoxLayout(box))->addWidget(combo);

    auto* set = make_button(QStringLiteral("set"), QStringLiteral("設定"), this);
    set->setDefault(true);
    connect(set, &QPushButton::clicked, this, [this] { done(1); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(set, 0, Qt::AlignRight);
    reset_corner_clicks();
}
