// "全機器と比較" in process on a fake TCP/IP link in the server role: every connected device is
// read into a scratch image in turn and compared with the program's settings; the table shows
// each device's number of differences or where its read stopped, a double-click the details,
// and the program's settings and selection stay as they were.
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "device_answers.h"
#include "dialog_fixture.h"
#include "dialogs/device/compare_dialog.h"
#include "dialogs/device/fleet_compare_dialog.h"
#include "link/bulk_steps.h"

namespace {

tqz::ConfigImage defaults()
{
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    return image;
}

}  // namespace

class FleetCompareTest : public QObject {
    Q_OBJECT
private slots:
    void lists_every_device_with_its_differences();
    void the_compare_dialog_offers_it_in_the_server_role_only();
};

void FleetCompareTest::lists_every_device_with_its_differences()
{
    DialogFixture f;
    f.use_tcp();
    f.link.client_server = 1;
    f.link.select_number = 2;
    for (const int slot : {1, 2, 3}) {
        f.link.clients[static_cast<std::size_t>(slot)].in_use = true;
        f.link.clients[static_cast<std::size_t>(slot)].address = "10.0.0." + std::to_string(slot);
    }
    f.image = defaults();
    tqz::ConfigImage other = defaults();
    other.alarm_polarity = 1;
    other.power_on_page = 7;
    append_read_all_answers(f.image, f.io.tcp_replies);  // slot 1: the same settings
    append_read_all_answers(other, f.io.tcp_replies);    // slot 2: two differ
    // slot 3: answers its third read with an error code
    std::deque<std::optional<std::string>> third;
    append_read_all_answers(f.image, third);
    third[2] = "E3\r\n";
    third.resize(3);
    f.io.tcp_replies.insert(f.io.tcp_replies.end(), third.begin(), third.end());

    FleetCompareDialog dialog(f.context);
    dialog.show();
    dialog.override_bulk_period(1);
    dialog.findChild<QPushButton*>(QStringLiteral("compare_all"))->click();
    QTableWidget* results = dialog.results();
    QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 3, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 60000);
    QCOMPARE(results->item(0, 1)->text(), QStringLiteral("10.0.0.1"));
    QCOMPARE(results->item(0, 2)->text(), QStringLiteral("0 項目"));
    QCOMPARE(results->item(1, 2)->text(), QStringLiteral("2 項目"));
    QCOMPARE(results->item(2, 2)->text(), QStringLiteral("ステップ 3 で停止: E3"));

    dialog.show_device(1);
    QVERIFY(dialog.differences()->isVisible());
    QCOMPARE(dialog.differences()->rowCount(), 2);
    dialog.show_device(0);
    QVERIFY(!dialog.differences()->isVisible());

    // Every read went to the device of its turn; the program's settings and selection stand.
    std::vector<int> per_slot(4, 0);
    for (const int slot : f.io.tcp_slots)
        ++per_slot[static_cast<std::size_t>(slot)];
    QCOMPARE(per_slot, (std::vector<int>{0, tqz::kReadAllSteps, tqz::kReadAllSteps, 3}));
    QCOMPARE(f.link.select_number, 2);
    QCOMPARE(f.image.alarm_polarity, defaults().alarm_polarity);
    QCOMPARE(f.image.power_on_page, defaults().power_on_page);
}

void FleetCompareTest::the_compare_dialog_offers_it_in_the_server_role_only()
{
    DialogFixture f;
    f.use_tcp();
    {
        CompareDialog client(f.context);
        QVERIFY(!client.findChild<QPushButton*>(QStringLiteral("compare_all_devices")));
    }
    f.link.client_server = 1;
    CompareDialog server(f.context);
    QVERIFY(server.findChild<QPushButton*>(QStringLiteral("compare_all_devices")));
}

QTEST_MAIN(FleetCompareTest)
#include "fleet_compare_test.moc"
