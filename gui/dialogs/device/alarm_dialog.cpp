/*
 * Lays out the alarm settings in a grid of three rows and two columns, with the connector group
 * and Close below. The base classes build the rows; this code pairs each with its field in the
 * configuration image and the function that makes or sends its command. A new setting therefore
 * needs a field, a command and a free cell.
 */
#include "gui/dialogs/device/alarm_dialog.h"

#include <QGridLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/link/commands.h"

AlarmDialog::AlarmDialog(const DialogContext& context, QWidget* parent)
    : ConnectorDialog(context, QStringLiteral("アラームの設定"), Replies::dispatched, parent)
{
    // Taken by reference, so the rows are handed the image's own fields and not those of a copy.
    tqz::ConfigImage& settings = image();
    const QStringList off_on{QStringLiteral("OFF"), QStringLiteral(" ON")};

    auto* grid = new QGridLayout;
    grid->addWidget(make_choice_row(QStringLiteral("モード"), QStringLiteral("alarm_mode"),
                                    {QStringLiteral("Internal"), QStringLiteral("External")},
                                    settings.alarm_mode, tqz::alarm_mode_command)
                        .box,
                    0, 0);
    // The sender is given only the session, not the typed text, so the hold time has to be in the
    // session's data by the time it runs.
    grid->addWidget(make_text_row(QStringLiteral("保持時間"), QStringLiteral("alarm_hold_time"),
                                  settings.alarm_hold_time, 3,
                                  [](tqz::Session& session) { tqz::send_alarm_hold_time(session); })
                        .box,
                    0, 1);
    grid->addWidget(make_choice_row(QStringLiteral("入力極性"), QStringLiteral("alarm_polarity"),
                                    {QStringLiteral("Make "), QStringLiteral("Break")},
                                    settings.alarm_polarity, tqz::alarm_polarity_command)
                        .box,
                    1, 0);
    grid->addWidget(make_choice_row(QStringLiteral("表示"), QStringLiteral("alarm_display"), off_on,
                                    settings.alarm_display, tqz::alarm_display_command)
                        .box,
                    1, 1);
    grid->addWidget(make_choice_row(QStringLiteral("リターン"), QStringLiteral("alarm_return"), off_on,
                                    settings.alarm_return, tqz::alarm_return_command)
                        .box,
                    2, 0);
    // Takes the one cell that the five settings leave free, beside the return row.
    grid->addWidget(make_slave_address_group(true), 2, 1);

    // Enter (id 1) and Close (id 2) end the dialog.
    auto* close = make_close_button(this);
    // Without a default button of its own, a dialog may let Enter press another push button, here
    // possibly one that sends a setting.
    close->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    // The group is the same for any connector dialog; the function passed here is what ties its
    // button to the alarm's connectors.
    layout->addWidget(make_connector_group(tqz::send_alarm_connectors));
    layout->addWidget(close, 0, Qt::AlignRight);
    apply_client_title(QStringLiteral("アラームの設定 "));
}
