// The device dialogs in process on a fake link: what they show when they open, that a change
// is stored at once, and the frame each Set button sends.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/device/date_time_dialog.h"
#include "gui/dialogs/device/slave_address_dialog.h"
#include "core/link/reply_dispatch.h"

namespace {

// Month, day, hour and minute are single digits, so the expected frames show the zero padding
// (DSD05, TSM07). All six fields differ, so a mix-up between two of them shows.
const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 7, 58));

// Gives the texts in combo order, so one list comparison checks count, order and padding spaces
// such as the one in "ON ".
QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

}  // namespace

// Qt Test pairs each slot with the one named like it plus _data and runs it once per row. Every
// run builds its own DialogFixture, so no image, link or frame list carries over.
class DeviceDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The tests close dialogs while still running; with Qt's default, closing the last window
    // would ask the application to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void date_time_dialog_opens_on_the_pc_clock_data();
    void date_time_dialog_opens_on_the_pc_clock();
    void date_time_dialog_stores_changes_at_once();
    void date_time_edits_mark_the_data_unsaved_data();
    void date_time_edits_mark_the_data_unsaved();
    void date_time_set_buttons_data();
    void date_time_set_buttons();
    void pc_clock_sends_the_six_fields_of_the_press();
    void slave_address_dialog();
};

void DeviceDialogsTest::date_time_dialog_opens_on_the_pc_clock_data()
{
    QTest::addColumn<QDateTime>("now");
    // These are combo indices, not values. Year counts from 2000 and month and day from 1, so
    // 2024-03-05 becomes 24, 2, 4; the time fields are their own index.
    QTest::addColumn<QList<int>>("selected");  // year, month, day, hour, minute, second
    QTest::newRow("2024-03-05 09:07:58") << kNow << QList<int>{24, 2, 4, 9, 7, 58};
    // Upper end of the lists: 2099 is index 99 of 100, December is 11 and the 31st is 30.
    QTest::newRow("last second of 2099")
        << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 58)) << QList<int>{99, 11, 30, 23, 59, 58};
    // 1999 lies one before the first entry. The year must end at -1, Qt's index for no selection,
    // while the other five combos are still set.
    QTest::newRow("a year before 2000")
        << QDateTime(QDate(1999, 1, 1), QTime(0, 0, 0)) << QList<int>{-1, 0, 0, 0, 0, 0};
}

void DeviceDialogsTest::date_time_dialog_opens_on_the_pc_clock()
{
    QFETCH(QDateTime, now);
    QFETCH(QList<int>, selected);
    DialogFixture f;
    // The image is filled before the dialog is built, because the combos are expected to open on
    // its values. Range 4 and display 1 are not first entries, so combos left at index 0 would
    // fail.
    f.image.date_range = 4;
    f.image.date_display = 1;
    f.image.date_size = 0;
    DateTimeDialog dialog(f.context, nullptr, now);
    dialog.show();
    const QStringList names{"year", "month", "day", "hour", "minute", "second"};
    for (qsizetype i = 0; i < names.size(); ++i)
        QCOMPARE(dialog.findChild<QComboBox*>(names[i])->currentIndex(), selected[i]);
    const auto* year = dialog.findChild<QComboBox*>(QStringLiteral("year"));
    QCOMPARE(year->count(), 100);
    QCOMPARE(year->itemText(0), QStringLiteral("2000"));
    QCOMPARE(year->itemText(99), QStringLiteral("2099"));
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("month"))).first(), QStringLiteral("1"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("day"))->count(), 31);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("hour"))->itemText(0), QStringLiteral("0"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("minute"))->count(), 60);
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("date_range"))),
             (QStringList{"年月日時分秒", "年月日時分　", "年月日　　　", "　月日時分秒", "　月日時分　",
                          "　月日　　　", "　　　時分秒", "　　　時分　"}));
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("date_display"))),
             (QStringList{"OFF", "ON "}));
    QCOMPARE(entries(dialog.findChild<QComboBox*>(QStringLiteral("date_size"))),
             (QStringList{"SMALL ", "NORMAL"}));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("date_range"))->currentIndex(), 4);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("date_display"))->currentIndex(), 1);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("date_size"))->currentIndex(), 0);

    // The year's Set sends nothing while the year has no selection.
    dialog.findChild<QPushButton*>(QStringLiteral("set_year"))->click();
    // Both rows with a selection give two digits (24 and 99), so std::to_string needs no padding
    // here.
    if (selected[0] < 0)
        QVERIFY(f.io.serial_frames.empty());
    else
        QCOMPARE(f.io.serial_frames,
                 (std::vector<std::string>{"DSY" + std::to_string(selected[0]) + "\r\n"}));
    QVERIFY(f.ui.boxes.empty());
}

void DeviceDialogsTest::date_time_dialog_stores_changes_at_once()
{
    DialogFixture f;
    DateTimeDialog dialog(f.context, nullptr, kNow);
    dialog.show();
    // No Set button is pressed in this test: the selection change alone must reach the image,
    // which holds the combo's index itself.
    dialog.findChild<QComboBox*>(QStringLiteral("date_range"))->setCurrentIndex(7);
    dialog.findChild<QComboBox*>(QStringLiteral("date_display"))->setCurrentIndex(1);
    dialog.findChild<QComboBox*>(QStringLiteral("date_size"))->setCurrentIndex(1);
    dialog.findChild<QComboBox*>(QStringLiteral("hour"))->setCurrentIndex(3);
    QCOMPARE(f.image.date_range, 7);
    QCOMPARE(f.image.date_display, 1);
    QCOMPARE(f.image.date_size, 1);
    // Closes with a result code and no button click. The range is checked again afterwards because
    // closing must not put the old value back.
    dialog.done(2);
    QVERIFY(f.io.serial_frames.empty());  // closing sends nothing
    QVERIFY(f.ui.boxes.empty());
    QCOMPARE(f.image.date_range, 7);
}

void DeviceDialogsTest::date_time_edits_mark_the_data_unsaved_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("marked");
    // The display settings are in the settings file; the clock and the slave address are not.
    QTest::newRow("display range") << "date_range" << 7 << true;
    // A row marked true needs an index that differs from the one the fixture opens with, otherwise
    // nothing changes and nothing is marked.
    QTest::newRow("display") << "date_display" << 1 << true;
    QTest::newRow("display size") << "date_size" << 1 << true;
    // A fresh fixture already has range 0, and Qt signals no index change when the current index
    // is set again, so the mark stays off.
    QTest::newRow("display range unchanged") << "date_range" << 0 << false;
    QTest::newRow("hour") << "hour" << 3 << false;
    QTest::newRow("slave address") << "slave_address" << 4 << false;
}

void DeviceDialogsTest::date_time_edits_mark_the_data_unsaved()
{
    QFETCH(QString, combo);
    QFETCH(int, index);
    QFETCH(bool, marked);
    DialogFixture f;
    f.use_serial(1);
    DateTimeDialog dialog(f.context, nullptr, kNow);
    dialog.show();
    // Opening the dialog must not mark anything itself; without this check a 1 below could come
    // from the opening and not from the edit.
    QCOMPARE(f.image.data_present, 0);
    dialog.findChild<QComboBox*>(combo)->setCurrentIndex(index);
    QCOMPARE(f.image.data_present, marked ? 1 : 0);
}

void DeviceDialogsTest::date_time_set_buttons_data()
{
    // Rows with an empty combo ignore their index and send what the dialog opened with.
    QTest::addColumn<QString>("combo");  // chosen before the press (empty: none)
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");
    // The clock buttons send their combo's selection at the press; the others the stored field.
    QTest::newRow("year as opened") << "" << 0 << "set_year"
                                    << "DSY24\r\n";
    // Month and day go out counted from 1, so index 11 is sent as 12. Hour, minute and second go
    // out as the index, padded to two digits: second 0 becomes 00.
    QTest::newRow("month chosen") << "month" << 11 << "set_month"
                                  << "DSM12\r\n";
    QTest::newRow("day as opened") << "" << 0 << "set_day"
                                   << "DSD05\r\n";
    QTest::newRow("hour chosen") << "hour" << 23 << "set_hour"
                                 << "TSH23\r\n";
    QTest::newRow("minute as opened") << "" << 0 << "set_minute"
                                      << "TSM07\r\n";
    QTest::newRow("second chosen") << "second" << 0 << "set_second"
                                   << "TSS00\r\n";
    // The range is sent counted from 1 as well, but as a single digit: stored 7 becomes TSDR8.
    QTest::newRow("range 7") << "date_range" << 7 << "set_date_range"
                             << "TSDR8\r\n";
    // The test body presets display to 1, so this row changes nothing and shows that the stored
    // field is sent without an edit. The OFF row is the real change.
    QTest::newRow("display ON") << "date_display" << 1 << "set_date_display"
                                << "TSDON\r\n";
    QTest::newRow("display OFF") << "date_display" << 0 << "set_date_display"
                                 << "TSDOF\r\n";
    QTest::newRow("size normal") << "date_size" << 1 << "set_date_size"
                                 << "TSDSN\r\n";
    QTest::newRow("30-second correction") << "" << 0 << "set_correction"
                                          << "TSA\r\n";
}

void DeviceDialogsTest::date_time_set_buttons()
{
    QFETCH(QString, combo);
    QFETCH(int, index);
    QFETCH(QString, button);
    QFETCH(QString, frame);
    DialogFixture f;
    f.image.date_display = 1;
    DateTimeDialog dialog(f.context, nullptr, kNow);
    dialog.show();
    if (!combo.isEmpty())
        dialog.findChild<QComboBox*>(combo)->setCurrentIndex(index);
    dialog.findChild<QPushButton*>(button)->click();
    // Comparing the whole list also proves that one press sends exactly one frame, here without an
    // address in front.
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{frame.toStdString()}));
    // RS-485: the same command behind the slave address.
    f.use_serial(1, 7);
    // The dialog stays open while the link changes, so the address has to be looked up at the
    // press and not at opening. Address 7 is written as two digits, 07.
    dialog.findChild<QPushButton*>(button)->click();
    QCOMPARE(f.io.serial_frames.back(), "07" + frame.toStdString());
    QVERIFY(f.ui.boxes.empty());
}

void DeviceDialogsTest::pc_clock_sends_the_six_fields_of_the_press()
{
    // Opened at kNow; pressed a minute later: the press's moment counts, on RS-485 each after
    // the reply of the one before. Only the last reply, after the run, is announced
    // ("Success" once for the press, not six times).
    DialogFixture f;
    f.use_serial(1, 3);
    DateTimeDialog dialog(f.context, nullptr, kNow);
    // Differs from kNow in minute and second only, so TSM08 and TSS59 below can come from this
    // clock and not from the opening time (07 and 58).
    dialog.set_clock([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 8, 59)); });
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("send_pc_clock"))->click();
    QVERIFY(dialog.bulk_running());
    for (int answered = 1; answered <= 6; ++answered) {
        // Waits in the event loop until frame number N is out, then hands in its reply, which lets
        // the run go on to the next. The reply starts with 03, the address selected above.
        QTRY_COMPARE(f.io.serial_frames.size(), std::size_t(answered));
        tqz::dispatch_serial_reply(f.session, "03GO\r\n");
    }
    // The run ends through the event loop after the sixth reply, so this has to be waited for.
    QTRY_VERIFY(!dialog.bulk_running());
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"03DSY24\r\n", "03DSM03\r\n", "03DSD05\r\n",
                                                           "03TSH09\r\n", "03TSM08\r\n", "03TSS59\r\n"}));
    // One acknowledgement is left on the link for the whole run, and no box has been opened by the
    // dialog.
    QCOMPARE(f.link.ack_received, 1);
    QVERIFY(f.ui.boxes.empty());
}

void DeviceDialogsTest::slave_address_dialog()
{
    DialogFixture f;
    f.link.interface_kind = 1;
    // The combo's index is the address itself: 32 opens on the "Bloadcast" entry, and choosing
    // index 9 below stores address 9.
    f.link.target_address = 32;
    // Starts above zero so that the check for 0 further down proves that opening the dialog resets
    // it.
    f.link.corner_clicks = 4;
    f.link.select_number = -1;
    SlaveAddressDialog dialog(f.context);
    dialog.show();
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QVERIFY(combo->isEnabled());  // even on TCP/IP
    QCOMPARE(combo->currentText(), QStringLiteral("Bloadcast"));
    QCOMPARE(f.link.corner_clicks, 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("スレーブアドレスの設定"));
    combo->setCurrentIndex(9);
    QCOMPARE(f.link.target_address, 9);
    f.link.select_number = 0;
    // A second dialog is built to read the title under the new select_number. The two titles
    // differ only in the trailing space, present for 0 and absent for -1, so it must not be
    // trimmed from the expected text.
    QCOMPARE(SlaveAddressDialog(f.context).windowTitle(), QStringLiteral("スレーブアドレスの設定 "));
}

QTEST_MAIN(DeviceDialogsTest)
#include "device_dialogs_test.moc"
