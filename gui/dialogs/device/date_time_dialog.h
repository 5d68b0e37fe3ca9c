// The date and time dialog: sets the device clock one field at a time from combos preset
// with the PC's local time (read once, when the dialog opens), the date display range, the
// display on/off and its size, and triggers the 30-second correction. "PCの時刻を送信" sends
// the six clock fields of the PC clock at the moment of the press, in one short run.
#pragma once

#include <functional>

#include <QDateTime>
#include <QStringList>

#include "gui/dialogs/settings_dialog.h"
#include "core/link/commands.h"

class QComboBox;
class QGroupBox;

class DateTimeDialog : public SettingsDialog {
    Q_OBJECT
public:
    DateTimeDialog(const DialogContext& context, QWidget* parent = nullptr,
                   const QDateTime& now = QDateTime::currentDateTime());

    static QStringList date_range_entries();

    // The PC clock "PCの時刻を送信" reads (tests give a fixed one).
    void set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    QGroupBox* clock_group(const QString& title, const QString& name, tqz::ClockField field, int first,
                           int count, int selected);
    void send_pc_clock();
    void reply_dispatched(const tqz::DispatchResult& result) override;
    // The press is announced once, as a single Set is: after the reply to its last command.
    void bulk_finished() override;

    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    bool acknowledged_ = false;  // the last reply of the clock run was "GO"
};
