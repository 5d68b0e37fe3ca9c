/*
 * Builds the clock and date display settings as a grid of small groups, each wired to its own
 * command, and runs the one-press transfer of the PC clock. A single clock field goes out through
 * the button made by clock_group, while send_pc_clock turns one reading of the PC clock into a
 * bulk run. Replies to both come through reply_dispatched, which keeps just the latest outcome in
 * acknowledged_. When the run ends, bulk_finished uses that flag to decide whether success is
 * announced.
 */
#include "gui/dialogs/device/date_time_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/link/bulk_steps.h"
#include "gui/dialogs/reply_windows.h"

namespace {

// The entries are consecutive and unpadded, so the entry at index i reads first + i: numbers(2000,
// 100) gives "2000" to "2099", and numbers(1, 12) puts "3" at index 2.
QStringList numbers(int first, int count)
{
    QStringList entries;
    for (int value = first; value < first + count; ++value)
        entries << QString::number(value);
    return entries;
}

}  // namespace

// The entries are told apart by position, so their order must stay in step with the values of
// date_range. Full-width spaces stand in for the parts left out, which keeps the remaining
// characters in the same columns of the list.
QStringList DateTimeDialog::date_range_entries()
{
    return {QStringLiteral("年月日時分秒"), QStringLiteral("年月日時分　"), QStringLiteral("年月日　　　"),
            QStringLiteral("　月日時分秒"), QStringLiteral("　月日時分　"), QStringLiteral("　月日　　　"),
            QStringLiteral("　　　時分秒"), QStringLiteral("　　　時分　")};
}

DateTimeDialog::DateTimeDialog(const DialogContext& context, QWidget* parent, const QDateTime& now)
    : SettingsDialog(context, QStringLiteral("日付＆時刻の設定"), Replies::dispatched, parent)
{
    // Date and time are split from the same `now`, so the six presets belong to one moment.
    const QDate date = now.date();
    const QTime time = now.time();
    tqz::ConfigImage& settings = image();

    auto* grid = new QGridLayout;
    // The last argument is a list index and not a year: 2024 gives 24, and 1999 gives -1, which is
    // no entry of the list.
    grid->addWidget(clock_group(QStringLiteral("年"), QStringLiteral("year"), tqz::ClockField::year, 2000,
                                100, date.year() - 2000),
                    0, 0);
    // Months and days count from 1 while indexes count from 0, hence the minus one: March is index
    // 2. Hours, minutes and seconds start at 0, so there the value is its own index.
    grid->addWidget(clock_group(QStringLiteral("月"), QStringLiteral("month"), tqz::ClockField::month, 1, 12,
                                date.month() - 1),
                    0, 1);
    // The list runs to 31 whatever month is selected; the day combo does not follow the month
    // combo.
    grid->addWidget(
        clock_group(QStringLiteral("日"), QStringLiteral("day"), tqz::ClockField::day, 1, 31, date.day() - 1),
        0, 2);
    grid->addWidget(
        clock_group(QStringLiteral("時"), QStringLiteral("hour"), tqz::ClockField::hour, 0, 24, time.hour()),
        1, 0);
    grid->addWidget(clock_group(QStringLiteral("分"), QStringLiteral("minute"), tqz::ClockField::minute, 0,
                                60, time.minute()),
                    1, 1);
    grid->addWidget(clock_group(QStringLiteral("秒"), QStringLiteral("second"), tqz::ClockField::second, 0,
                                60, time.second()),
                    1, 2);

    grid->addWidget(make_choice_row(QStringLiteral("表示範囲"), QStringLiteral("date_range"),
                                    date_range_entries(), settings.date_range, tqz::date_range_command)
                        .box,
                    2, 0);
    grid->addWidget(make_choice_row(QStringLiteral("表示"), QStringLiteral("date_display"),
                                    {QStringLiteral("OFF"), QStringLiteral("ON ")}, settings.date_display,
                                    tqz::date_display_command)
                        .box,
                    2, 1);
    grid->addWidget(make_choice_row(QStringLiteral("表示サイズ"), QStringLiteral("date_size"),
                                    {QStringLiteral("SMALL "), QStringLiteral("NORMAL")}, settings.date_size,
                                    tqz::date_size_command)
                        .box,
                    2, 2);

    auto* correction = make_button(QStringLiteral("set_correction"), QStringLiteral("設定"), this);
    // The correction carries no value, so its group has a button and no combo, and nothing is
    // stored.
    connect(correction, &QPushButton::clicked, this,
            [this] { send(tqz::thirty_second_correction_command()); });
    grid->addWidget(make_group(QStringLiteral("30秒補正"), nullptr, correction), 3, 0);

    auto* pc_clock = make_button(QStringLiteral("send_pc_clock"), QStringLiteral("PCの時刻を送信"), this);
    connect(pc_clock, &QPushButton::clicked, this, &DateTimeDialog::send_pc_clock);
    grid->addWidget(pc_clock, 4, 0);

    grid->addWidget(make_slave_address_group(true), 3, 1);

    auto* close = make_close_button(this);
    close->setDefault(true);
    auto* close_row = new QVBoxLayout;
    close_row->addStretch(1);
    close_row->addWidget(close, 0, Qt::AlignRight);
    grid->addLayout(close_row, 4, 2);

    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    setLayout(grid);
    apply_client_title(QStringLiteral("日付，時刻の設定 "));
}

// Reads the clock at the press rather than using the `now` of the constructor, which may be long
// past by then. A press during a bulk run is ignored.
void DateTimeDialog::send_pc_clock()
{
    if (bulk_running())
        return;
    // One reading serves the whole run. Reading the date and the time separately around midnight
    // could pair the old date with 00:00.
    const QDateTime now = clock_();
    const QDate date = now.date();
    const QTime time = now.time();
    tqz::BulkRunPlan plan = tqz::pc_clock_plan(
        {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()});
    if (plan.step_count == 0)
        return;  // a PC clock outside 2000..2099: nothing to send, as with the year combo
    // The six commands go one after the other, each after the reply of the one before.
    plan.paced_by_replies = tqz::paces_by_replies(link(), true);
    // Cleared before the run starts, because an earlier single Set may have left it true; a run
    // without any reply would then be announced as a success.
    acknowledged_ = false;
    start_bulk(std::move(plan), tqz::bulk_period_ms(link(), tqz::kClockRunPeriodMs, true), false, true);
}

QGroupBox* DateTimeDialog::clock_group(const QString& title, const QString& name, tqz::ClockField field,
                                       int first, int count, int selected)
{
    // The clock is not part of the image: the combo stores nothing, and its Set button sends
    // the selection at the moment of the press. Only the year can be without selection (a PC
    // clock outside 2000..2099): then nothing is sent.
    auto* combo = make_combo(name, numbers(first, count), selected, nullptr, this);
    auto* button = make_button(QStringLiteral("set_") + name, QStringLiteral("設定"), this);
    // The command receives the list index, not the number shown: with "3" selected in the month
    // combo it gets 2. The combo is captured by pointer and read at the press, so later changes of
    // the selection count.
    connect(button, &QPushButton::clicked, this, [this, field, combo] {
        if (combo->currentIndex() >= 0)
            send(tqz::clock_command(field, combo->currentIndex()));
    });
    return make_group(title, combo, button);
}

// Each dispatched reply overwrites the flag, so at the end of a run it tells about the last reply
// alone; an earlier refusal followed by an acknowledgement leaves it true.
void DateTimeDialog::reply_dispatched(const tqz::DispatchResult& result)
{
    acknowledged_ = result.kind == tqz::ReplyKind::acknowledged;
}

void DateTimeDialog::bulk_finished()
{
    if (!acknowledged_)
        return;
    // The two link kinds announce success differently: over serial a flag is left for the main
    // window, otherwise the reply window is told directly with a fixed text.
    if (tqz::is_serial(link()))
        link().ack_received = 1;  // "Success" on the main window's next tick
    else
        context().reply_windows.acknowledged({{}, "Socket ＯＫ"});
}
