// The alarm and remote dialogs in process on a fake link: what they show, the frame of each
// Set button, the hold-time check, the connector group they share, and which edits mark the
// data unsaved.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/device/alarm_dialog.h"
#include "gui/dialogs/device/remote_dialog.h"
#include "core/link/commands.h"

namespace {

// Collects the texts in list order and untrimmed, so a comparison also covers padding such as
// "Make " or " ON".
QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

// Finds the box by object name, so `input` counts from 1, while the image's connector_page counts
// from 0: connector 3 edits connector_page[2]. With no box of that name findChild returns null,
// and the callers use the result unchecked.
QComboBox* connector(const QDialog& dialog, int input)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("connector_%1").arg(input));
}

}  // namespace

// Drives the alarm and remote dialogs through their named child widgets, then checks what reached
// the fixture: the frames on the fake link, the message boxes and the settings image. A test, or a
// data row, builds its own DialogFixture, so stored values and recorded frames do not carry over.
// The fixture is declared before the dialogs that use its context and so outlives them.
class ConnectorDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void alarm_dialog_shows_the_stored_values();
    void alarm_set_buttons_data();
    void alarm_set_buttons();
    void hold_time_is_checked_when_sent_data();
    void hold_time_is_checked_when_sent();
    void remote_dialog_shows_and_sends();
    void connector_pages_are_one_array_for_both_dialogs();
    void connector_pages_follow_the_page_mode();
    void edits_mark_the_data_unsaved_data();
    void edits_mark_the_data_unsaved();
};

// Stores values that mostly differ from those a fresh fixture opens with, so a box that ignored
// the image would show the wrong entry.
void ConnectorDialogsTest::alarm_dialog_shows_the_stored_values()
{
    DialogFixture f;
    f.image.alarm_mode = 1;
    f.image.alarm_polarity = 1;
    f.image.alarm_display = 0;
    f.image.alarm_return = 1;
    f.image.alarm_hold_time = "45";
    // With -1 the title has no trailing space; with 0, set at the end of this test, it has one.
    f.link.select_number = -1;
    AlarmDialog dialog(f.context);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("アラームの設定"));
    const auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("alarm_mode"));
    QCOMPARE(entries(mode), (QStringList{"Internal", "External"}));
    QCOMPARE(mode->currentIndex(), 1);
    const auto* polarity = dialog.findChild<QComboBox*>(QStringLiteral("alarm_polarity"));
    QCOMPARE(entries(polarity), (QStringList{"Make ", "Break"}));
    QCOMPARE(polarity->currentIndex(), 1);
    const auto* display = dialog.findChild<QComboBox*>(QStringLiteral("alarm_display"));
    QCOMPARE(entries(display), (QStringList{"OFF", " ON"}));
    QCOMPARE(display->currentIndex(), 0);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("alarm_return"))->currentIndex(), 1);
    const auto* hold = dialog.findChild<QLineEdit*>(QStringLiteral("alarm_hold_time"));
    QCOMPARE(hold->text(), QStringLiteral("45"));
    // This limit is what cuts a fourth typed digit in the hold-time test.
    QCOMPARE(hold->maxLength(), 3);
    QCOMPARE(hold->accessibleName(), QStringLiteral("保持時間"));
    const auto* first = connector(dialog, 1);
    QCOMPARE(first->count(), 256);
    QCOMPARE(first->itemText(0), QStringLiteral("001"));
    QCOMPARE(first->itemText(255), QStringLiteral("256"));
    // A fresh fixture gives input n page n: input 1 stands at index 0, shown as "001", and input 8
    // at index 7, shown as "008".
    for (int input = 1; input <= 8; ++input)
        QCOMPARE(connector(dialog, input)->currentIndex(), input - 1);
    QCOMPARE(first->accessibleName(), QStringLiteral("コネクター番号割り付け No.1"));
    QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("slave_address")));
    // Opening the dialog sends nothing; frames come from the Set buttons.
    QVERIFY(f.io.serial_frames.empty());

    // A second dialog is built because the first was titled under the old number.
    f.link.select_number = 0;
    QCOMPARE(AlarmDialog(f.context).windowTitle(), QStringLiteral("アラームの設定 "));
}

// Rows with an empty combo rely on the values a fresh fixture opens with: internal, 010, make,
// display on, return on, and pages 1 to 8. Changing those defaults changes the expected frames
// here.
void ConnectorDialogsTest::alarm_set_buttons_data()
{
    QTest::addColumn<QString>("combo");  // chosen before the press (empty: as opened)
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("frame");
    QTest::newRow("mode internal") << "" << 0 << "set_alarm_mode"
                                   << "AMI\r\n";
    QTest::newRow("mode external") << "alarm_mode" << 1 << "set_alarm_mode"
                                   << "AME\r\n";
    QTest::newRow("hold time as opened") << "" << 0 << "set_alarm_hold_time"
                                         << "ADT010\r\n";
    QTest::newRow("polarity make") << "" << 0 << "set_alarm_polarity"
                                   << "APM\r\n";
    QTest::newRow("polarity break") << "alarm_polarity" << 1 << "set_alarm_polarity"
                                    << "APB\r\n";
    QTest::newRow("display on") << "" << 0 << "set_alarm_display"
                                << "ADON\r\n";
    QTest::newRow("display off") << "alarm_display" << 0 << "set_alarm_display"
                                 << "ADOF\r\n";
    QTest::newRow("return on") << "" << 0 << "set_alarm_return"
                               << "ARON\r\n";
    QTest::newRow("return off") << "alarm_return" << 0 << "set_alarm_return"
                                << "AROF\r\n";
    // The frame carries eight pages of three digits, in input order and counted from 1, so index 0
    // is sent as 001 and index 255 as 256.
    QTest::newRow("connectors as opened") << "" << 0 << "set_connectors"
                                          << "ACA001002003004005006007008\r\n";
    QTest::newRow("connector 8 on page 256") << "connector_8" << 255 << "set_connectors"
                                             << "ACA001002003004005006007256\r\n";
}

// Presses one button per row and compares the whole list of frames, so an extra frame fails as
// well as a wrong one. The fixture's link is left as it is here, and the frames carry no address
// in front.
void ConnectorDialogsTest::alarm_set_buttons()
{
    QFETCH(QString, combo);
    QFETCH(int, index);
    QFETCH(QString, button);
    QFETCH(QString, frame);
    DialogFixture f;
    AlarmDialog dialog(f.context);
    dialog.show();
    if (!combo.isEmpty())
        dialog.findChild<QComboBox*>(combo)->setCurrentIndex(index);
    dialog.findChild<QPushButton*>(button)->click();
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{frame.toStdString()}));
    QVERIFY(f.ui.boxes.empty());
}

// The lowest accepted value is 3, and accepted values are sent as three digits: "3" and "003" both
// give ADT003. A letter after the number is tolerated, but "1a2" is refused although dropping the
// letter would leave 12. A leading space is refused too.
void ConnectorDialogsTest::hold_time_is_checked_when_sent_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("frame");  // empty: the error box and nothing sent
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters") << "abc"
                             << "";
    QTest::newRow("2") << "2"
                       << "";
    QTest::newRow("02") << "02"
                        << "";
    QTest::newRow("000") << "000"
                         << "";
    QTest::newRow("3") << "3"
                       << "ADT003\r\n";
    QTest::newRow("003") << "003"
                         << "ADT003\r\n";
    QTest::newRow("10s: the letter is ignored") << "10s"
                                                << "ADT010\r\n";
    QTest::newRow("1a2") << "1a2"
                         << "";
    QTest::newRow("45") << "45"
                        << "ADT045\r\n";
    QTest::newRow("999") << "999"
                         << "ADT999\r\n";
    QTest::newRow("four digits typed: three kept") << "1234"
                                                   << "ADT123\r\n";
    QTest::newRow("leading space") << " 12"
                                   << "";
}

void ConnectorDialogsTest::hold_time_is_checked_when_sent()
{
    QFETCH(QString, typed);
    QFETCH(QString, frame);
    DialogFixture f;
    AlarmDialog dialog(f.context);
    dialog.show();
    auto* hold = dialog.findChild<QLineEdit*>(QStringLiteral("alarm_hold_time"));
    // The box opens filled, so it is emptied first; otherwise the typed text would meet the old
    // digits and the three-character limit.
    hold->clear();
    QTest::keyClicks(hold, typed);
    // Typing writes to the image at once, even text that the button later refuses, so "abc" is
    // stored here. For "1234" the limit leaves "123".
    QCOMPARE(QString::fromStdString(f.image.alarm_hold_time), typed.left(3));  // stored unchecked
    dialog.findChild<QPushButton*>(QStringLiteral("set_alarm_hold_time"))->click();
    if (frame.isEmpty()) {
        QVERIFY(f.io.serial_frames.empty());
        // Comparing the whole list shows that the refusal gives exactly one box.
        QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(tqz::kHoldTimeError)});
        QCOMPARE(f.ui.boxes.front().icon, tqz::BoxIcon::error);
    } else {
        QCOMPARE(f.io.serial_frames, (std::vector<std::string>{frame.toStdString()}));
        QVERIFY(f.ui.boxes.empty());
    }
}

void ConnectorDialogsTest::remote_dialog_shows_and_sends()
{
    DialogFixture f;
    // On this link the frames start with the address as two digits: 3 becomes "03".
    f.use_serial(1, 3);
    f.image.remote_mode = 3;  // from a hand-edited file: no entry, sent as BINARY
    f.link.select_number = 0;
    RemoteDialog dialog(f.context);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("リモートの設定 "));
    auto* mode = dialog.findChild<QComboBox*>(QStringLiteral("remote_mode"));
    QCOMPARE(entries(mode), (QStringList{"BINARY", "BIT   ", "OPERATION"}));
    QCOMPARE(mode->currentIndex(), -1);
    auto* set_mode = dialog.findChild<QPushButton*>(QStringLiteral("set_remote_mode"));
    // Pressed while nothing is selected, so this sends the stored value 3 as RMBIN; the next two
    // presses send the chosen entries.
    set_mode->click();
    mode->setCurrentIndex(1);
    set_mode->click();
    mode->setCurrentIndex(2);
    set_mode->click();
    // Index 9 is page 10, so the second group of the frame becomes 010 and the others keep their
    // pages.
    connector(dialog, 2)->setCurrentIndex(9);
    dialog.findChild<QPushButton*>(QStringLiteral("set_connectors"))->click();
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"03RMBIN\r\n", "03RMBIT\r\n", "03RMOPE\r\n",
                                                           "03RCA001010003004005006007008\r\n"}));
    QVERIFY(f.ui.boxes.empty());
}

// An edit goes straight into the shared array, and a dialog opened afterwards shows it. Index 41
// chosen in the alarm dialog appears as "042" in the remote one, and index 199 chosen there as
// "200" in a new alarm dialog.
void ConnectorDialogsTest::connector_pages_are_one_array_for_both_dialogs()
{
    DialogFixture f;
    {
        AlarmDialog alarm(f.context);
        connector(alarm, 3)->setCurrentIndex(41);
        alarm.done(1);
    }
    QCOMPARE(f.image.connector_page[2], 41);
    RemoteDialog remote(f.context);
    QCOMPARE(connector(remote, 3)->currentText(), QStringLiteral("042"));
    connector(remote, 1)->setCurrentIndex(199);
    // Built after the edit in the remote dialog, which stays open, so it picks up page 200 from
    // the array.
    AlarmDialog alarm(f.context);
    QCOMPARE(connector(alarm, 1)->currentText(), QStringLiteral("200"));
    alarm.findChild<QPushButton*>(QStringLiteral("set_connectors"))->click();
    remote.findChild<QPushButton*>(QStringLiteral("set_connectors"))->click();
    // Both dialogs send the same pages; only the prefix differs, ACA for the alarm and RCA for the
    // remote.
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"ACA200002042004005006007008\r\n",
                                                           "RCA200002042004005006007008\r\n"}));
}

// In page mode 1 the boxes list 128 pages, so index 130 has no entry. The stored value must
// survive that: showing it without selection must not overwrite it, and it goes out as 130 + 1 =
// 131.
void ConnectorDialogsTest::connector_pages_follow_the_page_mode()
{
    DialogFixture f;
    f.image.page_mode = 1;
    f.image.connector_page[4] = 130;  // a page of 1-line mode
    RemoteDialog dialog(f.context);
    QCOMPARE(connector(dialog, 1)->count(), 128);
    QCOMPARE(connector(dialog, 1)->itemText(127), QStringLiteral("128"));
    QCOMPARE(connector(dialog, 5)->currentIndex(), -1);  // shown without selection ...
    dialog.findChild<QPushButton*>(QStringLiteral("set_connectors"))->click();
    // ... and sent as stored.
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"RCA001002003004131006007008\r\n"}));
    // Neither showing the missing page nor sending it counts as an edit.
    QCOMPARE(f.image.data_present, 0);
}

// The "unchanged" rows choose the index the box already has, such as 5 for connector 6, and must
// leave the mark alone. If the fixture's defaults change, these rows and the ones expecting a mark
// need new indexes.
void ConnectorDialogsTest::edits_mark_the_data_unsaved_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");  // for an edit box: -1, and its last digit is typed over with 7
    QTest::addColumn<bool>("marked");
    // Everything these dialogs edit is in the settings file, except the slave address.
    QTest::newRow("alarm mode") << false << "alarm_mode" << 1 << true;
    QTest::newRow("alarm polarity") << false << "alarm_polarity" << 1 << true;
    QTest::newRow("alarm display") << false << "alarm_display" << 0 << true;
    QTest::newRow("alarm return") << false << "alarm_return" << 0 << true;
    QTest::newRow("alarm return unchanged") << false << "alarm_return" << 1 << false;
    QTest::newRow("hold time") << false << "alarm_hold_time" << -1 << true;
    QTest::newRow("alarm connector") << false << "connector_6" << 0 << true;
    QTest::newRow("alarm connector unchanged") << false << "connector_6" << 5 << false;
    QTest::newRow("alarm slave address") << false << "slave_address" << 4 << false;
    QTest::newRow("remote mode") << true << "remote_mode" << 2 << true;
    QTest::newRow("remote connector") << true << "connector_1" << 100 << true;
    QTest::newRow("remote slave address") << true << "slave_address" << 4 << false;
}

void ConnectorDialogsTest::edits_mark_the_data_unsaved()
{
    QFETCH(bool, remote);
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(bool, marked);
    DialogFixture f;
    f.use_serial(1);
    std::unique_ptr<SettingsDialog> dialog;
    if (remote)
        dialog = std::make_unique<RemoteDialog>(f.context);
    else
        dialog = std::make_unique<AlarmDialog>(f.context);
    dialog->show();
    // Building and showing the dialog must not set the mark, or the final check would prove
    // nothing about the edit.
    QCOMPARE(f.image.data_present, 0);
    if (index < 0) {
        auto* edit = dialog->findChild<QLineEdit*>(control);
        // Moves the cursor to the end without selecting, so Backspace removes one character. That
        // makes room under the three-character limit: "010" becomes "01", then "017".
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("7"));
    } else
        dialog->findChild<QComboBox*>(control)->setCurrentIndex(index);
    QCOMPARE(f.image.data_present, marked ? 1 : 0);
}

QTEST_MAIN(ConnectorDialogsTest)
#include "connector_dialogs_test.moc"
