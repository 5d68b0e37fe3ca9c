// What every Set button shares, in process on the fake serial link: Enter in a row's field
// presses that row's Set, the slave-address combo shows the target another dialog chose, and
// a Set on a port that is not open says so at once instead of sending.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/device/alarm_dialog.h"
#include "gui/dialogs/pages/display_page_dialog.h"

class SetButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void enter_in_a_row_field_presses_that_rows_set();
    void slave_address_combo_follows_the_shared_target();
    void set_on_a_closed_port_says_so_at_once();
};

void SetButtonsTest::enter_in_a_row_field_presses_that_rows_set()
{
    DialogFixture f;
    f.use_serial(1, 2);  // RS-485, so that the slave-address combo takes the focus too
    AlarmDialog dialog(f.context);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* hold = dialog.findChild<QLineEdit*>(QStringLiteral("alarm_hold_time"));
    hold->setFocus();
    hold->selectAll();
    QTest::keyClicks(hold, QStringLiteral("045"));
    QTest::keyClick(hold, Qt::Key_Return);
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"02ADT045\r\n"});
    QVERIFY(dialog.isVisible());  // not the default button (Close)
    // In a combo of a row, too.
    auto* polarity = dialog.findChild<QComboBox*>(QStringLiteral("alarm_polarity"));
    polarity->setFocus();
    QTest::keyClick(polarity, Qt::Key_Enter);
    QCOMPARE(f.io.serial_frames.back(), "02APM\r\n");
    QVERIFY(dialog.isVisible());
    // Outside a row Enter still presses the default button.
    dialog.findChild<QComboBox*>(QStringLiteral("slave_address"))->setFocus();
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.io.serial_frames.size(), std::size_t{2});
}

void SetButtonsTest::slave_address_combo_follows_the_shared_target()
{
    DialogFixture f;
    f.use_serial(1, 5);
    DisplayPageDialog under(f.context);
    under.show();
    auto* shown = under.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QCOMPARE(shown->currentIndex(), 5);
    {
        // A dialog opened over it chooses 07.
        AlarmDialog over(f.context, &under);
        over.open();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &over; }, 5000));
        over.findChild<QComboBox*>(QStringLiteral("slave_address"))->setCurrentIndex(7);
        over.done(2);
    }
    QTRY_COMPARE(shown->currentIndex(), 7);
    QCOMPARE(f.link.target_address, 7);
    under.findChild<QPushButton*>(QStringLiteral("set_display_page"))->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"07P001\r\n"});
    // The link no longer uses an address: shown disabled, without selection.
    f.link.rs_control = 0;
    under.hide();
    under.show();
    QTRY_VERIFY(!shown->isEnabled());
    QCOMPARE(shown->currentIndex(), -1);
    QCOMPARE(f.link.target_address, 7);
}

void SetButtonsTest::set_on_a_closed_port_says_so_at_once()
{
    DialogFixture f;
    f.serial.open = false;
    AlarmDialog dialog(f.context);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("set_alarm_mode"))->click();
    QVERIFY(f.io.serial_frames.empty());
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QVERIFY(f.ui.boxes[0].text.starts_with("ポートが開いていません (/dev/ttyS0)"));
    QCOMPARE(f.ui.boxes[0].icon, tqz::BoxIcon::warning);
    QCOMPARE(f.link.expect_reply, 0);  // no "No Connect" to come
    f.serial.open = true;
    dialog.findChild<QPushButton*>(QStringLiteral("set_alarm_mode"))->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"AMI\r\n"});
}

QTEST_MAIN(SetButtonsTest)
#include "set_buttons_test.moc"
