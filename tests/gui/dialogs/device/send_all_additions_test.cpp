// The send-all dialog's additions in process on a fake TCP/IP link: the check after sending
// finds a setting the device acknowledged but did not take, and the push to every ticked
// device of the server role reports each device, exactly one of them stopped.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "device_answers.h"
#include "dialog_fixture.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "core/link/bulk_steps.h"
#include "core/model/preferences.h"

namespace {

constexpr std::size_t kSendAllCommands = 306;
constexpr std::string_view kConfirm =
    "本機が自動切換えでない事を確認してください";  // 310 steps, four send nothing

tqz::ConfigImage defaults()
{
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    return image;
}

void acknowledge_send_all(DialogFixture& f, std::size_t refused_at = 0)
{
    for (std::size_t command = 1; command <= kSendAllCommands; ++command)
        f.io.tcp_replies.push_back(command == refused_at ? "E3\r\n" : "GO\r\n");
}

}  // namespace

class SendAllAdditionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void check_after_sending_finds_a_value_the_device_kept();
    void check_after_sending_that_agrees_says_so();
    void push_reports_every_ticked_device();
    void devices_at_once_is_kept_in_the_preferences();
};

void SendAllAdditionsTest::check_after_sending_finds_a_value_the_device_kept()
{
    DialogFixture f;
    f.use_tcp();
    f.image = defaults();
    f.image.alarm_polarity = 1;
    tqz::ConfigImage device = f.image;
    device.alarm_polarity = 0;  // it said GO to "APB" and kept "M"
    acknowledge_send_all(f);
    append_read_all_answers(device, f.io.tcp_replies);

    SendAllDialog dialog(f.context);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("verify"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.io.tcp_commands.size(), kSendAllCommands + tqz::kReadAllSteps, 20000);
    QTRY_VERIFY(!dialog.bulk_running());
    QVERIFY(dialog.isVisible());  // stays open with the result
    QCOMPARE(dialog.differences()->rowCount(), 1);
    QCOMPARE(dialog.differences()->item(0, 0)->text(), QStringLiteral("アラームの設定 入力極性"));
    QCOMPARE(dialog.differences()->item(0, 1)->text(), QStringLiteral("Break"));
    QCOMPARE(dialog.differences()->item(0, 2)->text(), QStringLiteral("Make"));
    QCOMPARE(f.image.alarm_polarity, 1);  // the program keeps what it sent
    QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(kConfirm)});  // no other box
}

void SendAllAdditionsTest::check_after_sending_that_agrees_says_so()
{
    DialogFixture f;
    f.use_tcp();
    f.image = defaults();
    f.image.page_title[7] = "\x92\xA9";
    acknowledge_send_all(f);
    append_read_all_answers(f.image, f.io.tcp_replies);
    SendAllDialog dialog(f.context);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("verify"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.io.tcp_replies.empty() && !dialog.bulk_running(), 20000);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.differences()->rowCount(), 0);
    QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(kConfirm)});
}

void SendAllAdditionsTest::push_reports_every_ticked_device()
{
    DialogFixture f;
    f.use_tcp();
    f.link.client_server = 1;
    f.link.select_number = 2;
    for (const int slot : {1, 2, 3, 4}) {
        f.link.clients[static_cast<std::size_t>(slot)].in_use = true;
        f.link.clients[static_cast<std::size_t>(slot)].address = "10.0.0." + std::to_string(slot);
    }
    f.image = defaults();
    acknowledge_send_all(f);     // slot 1
    acknowledge_send_all(f, 3);  // slot 2: refuses its third command, a title
    acknowledge_send_all(f);     // slot 4 (slot 3 is not ticked)
    SendAllDialog dialog(f.context);
    dialog.show();
    QListWidget* devices = dialog.devices();
    QVERIFY(devices);
    QCOMPARE(devices->count(), 4);
    devices->item(2)->setCheckState(Qt::Unchecked);
    dialog.push_jobs()->setValue(1);  // one after the other
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("send_to_all"))->click();

    QTableWidget* results = dialog.results();
    QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 3, 20000);
    QTRY_VERIFY(!dialog.bulk_running());
    QCOMPARE(results->item(0, 1)->text(), QStringLiteral("10.0.0.1"));
    QCOMPARE(results->item(0, 2)->text(), QStringLiteral("完了"));
    QCOMPARE(results->item(1, 1)->text(), QStringLiteral("10.0.0.2"));
    QCOMPARE(results->item(1, 2)->text(), QStringLiteral("ステップ 3 で停止: E3"));
    QCOMPARE(results->item(2, 1)->text(), QStringLiteral("10.0.0.4"));
    QCOMPARE(results->item(2, 2)->text(), QStringLiteral("完了"));
    QTRY_COMPARE(dialog.bulk_outcome(), QStringLiteral("全機器に送信: 3 台中 2 台完了"));
    // All rows and columns show without scrolling.
    QTRY_VERIFY(results->viewport()->height() >= results->rowViewportPosition(2) + results->rowHeight(2));
    QVERIFY(results->viewport()->width() >=
            results->columnViewportPosition(2) + results->horizontalHeader()->sectionSizeHint(2));
    QVERIFY(!results->verticalScrollBar()->isVisible());
    // Every command went to the device of its run; the selection is as before.
    std::vector<int> per_slot(5, 0);
    for (const int slot : f.io.tcp_slots)
        ++per_slot[static_cast<std::size_t>(slot)];
    QCOMPARE(per_slot, (std::vector<int>{0, int(kSendAllCommands), 3, 0, int(kSendAllCommands)}));
    QCOMPARE(f.link.select_number, 2);
    QVERIFY(dialog.isVisible());
}

// "同時に送る台数": 8 until the operator chooses, then the choice at every opening; a value in
// the file that is out of range opens in range.
void SendAllAdditionsTest::devices_at_once_is_kept_in_the_preferences()
{
    DialogFixture f;
    f.use_tcp();
    f.link.client_server = 1;
    {
        SendAllDialog dialog(f.context);
        QSpinBox* jobs = dialog.push_jobs();
        QVERIFY(jobs);
        QCOMPARE(jobs->accessibleName(), QStringLiteral("同時に送る台数"));
        QCOMPARE(jobs->value(), 8);
        QCOMPARE(jobs->minimum(), 1);
        jobs->setValue(3);
    }
    QCOMPARE(tqz::read_preference(f.preferences_file(), "push_jobs"), std::string("3"));
    {
        SendAllDialog dialog(f.context);
        QCOMPARE(dialog.push_jobs()->value(), 3);
    }
    QVERIFY(tqz::write_preference(f.preferences_file(), "push_jobs", "99").ok);
    SendAllDialog dialog(f.context);
    QCOMPARE(dialog.push_jobs()->value(), dialog.push_jobs()->maximum());
    QCOMPARE(f.ui.texts(), std::vector<std::string>{});
}

QTEST_MAIN(SendAllAdditionsTest)
#include "send_all_additions_test.moc"
