// "機器と比較" in process on a fake TCP/IP link whose device answers every read from an
// image of its own: the table lists the differences, the program's image and unsaved mark
// stay as they were, and the take button makes the program equal to the device.
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "device_answers.h"
#include "dialog_fixture.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "core/link/bulk_steps.h"

class CompareDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void lists_the_differences_and_takes_the_device_values();
    void a_stopped_run_leaves_the_program_image_alone();
    void broadcast_is_refused();
};

void CompareDialogTest::lists_the_differences_and_takes_the_device_values()
{
    DialogFixture f;
    f.use_tcp();
    tqz::LinkState unused;
    tqz::reset_config_image(f.image, unused);
    f.image.page_title[2] = "\x92\xA9";  // 朝
    f.image.data_present = 0;
    tqz::ConfigImage device = f.image;
    device.page_title[2] = "\x96\xE9";  // 夜
    device.alarm_polarity = 1;
    device.date_size = 1;  // the last read of the run
    append_read_all_answers(device, f.io.tcp_replies);
    const tqz::ConfigImage before = f.image;

    CompareDialog dialog(f.context);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    f.ui.answers.push_back(true);  // 本機の確認
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 20000);
    QCOMPARE(f.io.tcp_commands.size(), std::size_t(tqz::kReadAllSteps));

    QTableWidget* table = dialog.table();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("タイトルの設定 003"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("朝"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("夜"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("アラームの設定 入力極性"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Break"));
    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("日付＆時刻の設定 表示サイズ"));
    QCOMPARE(f.image.date_size, 0);
    QCOMPARE(f.image.page_title, before.page_title);
    QCOMPARE(f.image.alarm_polarity, 0);
    QCOMPARE(f.image.data_present, 0);

    // A comparison declined at its question leaves the last one as it was.
    f.ui.answers.push_back(false);
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QVERIFY(!dialog.bulk_running());
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(f.image.page_title, before.page_title);

    dialog.findChild<QPushButton*>(QStringLiteral("take_device_values"))->click();
    QCOMPARE(f.image.page_title[2], device.page_title[2]);
    QCOMPARE(f.image.alarm_polarity, 1);
    QCOMPARE(f.image.data_present, 1);
    QCOMPARE(table->rowCount(), 0);
}

void CompareDialogTest::a_stopped_run_leaves_the_program_image_alone()
{
    DialogFixture f;
    f.use_tcp();
    f.image.page_title[0] = "AB";
    f.image.data_present = 1;
    f.io.tcp_replies.push_back("E3\r\n");
    CompareDialog dialog(f.context);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    f.ui.answers.push_back(true);
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 20000);
    QCOMPARE(f.io.tcp_commands.size(), std::size_t(1));
    QCOMPARE(f.image.page_title[0], std::string("AB"));
    QCOMPARE(f.image.data_present, 1);
    QCOMPARE(dialog.table()->rowCount(), 0);
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("take_device_values"))->isEnabled());
}

void CompareDialogTest::broadcast_is_refused()
{
    // Chosen in another dialog: no device would answer, so nothing is sent.
    DialogFixture f;
    f.use_serial(1, tqz::kBroadcastAddress);
    CompareDialog dialog(f.context);
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    QVERIFY(!dialog.bulk_running());
    QVERIFY(f.io.serial_frames.empty());
    QCOMPARE(f.ui.boxes.size(), std::size_t(1));
}

QTEST_MAIN(CompareDialogTest)
#include "compare_dialog_test.moc"
