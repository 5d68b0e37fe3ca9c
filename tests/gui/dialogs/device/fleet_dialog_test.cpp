// "全機器と比較" in process on a fake TCP/IP link in the server role: every connected device is
// read into a scratch image in turn and compared with the program's settings; the table shows
// each device's number of differences or where its read stopped, a double-click the details,
// and the program's settings and selection stay as they were.
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>

#include "device_answers.h"
#include "dialog_fixture.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "gui/dialogs/device/fleet_dialog.h"
#include "core/link/bulk_steps.h"
#include "core/link/commands.h"
#include "core/model/settings_file.h"

namespace {

tqz::ConfigImage defaults()
{
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    return image;
}

}  // namespace

class FleetDialogTest : public QObject {
    Q_OBJECT
private slots:
    void lists_every_device_with_its_differences();
    void reads_every_device_into_a_file_named_by_its_mac();
    void the_compare_dialog_offers_it_in_the_server_role_only();
};

void FleetDialogTest::lists_every_device_with_its_differences()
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

    FleetDialog dialog(f.context);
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

void FleetDialogTest::reads_every_device_into_a_file_named_by_its_mac()
{
    DialogFixture f;
    f.use_tcp();
    f.link.client_server = 1;
    f.link.select_number = 1;
    for (const int slot : {1, 2, 3}) {
        f.link.clients[static_cast<std::size_t>(slot)].in_use = true;
        f.link.clients[static_cast<std::size_t>(slot)].address = "10.0.0." + std::to_string(slot);
    }
    f.image = defaults();
    tqz::ConfigImage first = defaults();
    first.eth_mac_address = "02-00-00-00-0B-01";
    first.alarm_polarity = 1;
    tqz::ConfigImage second = defaults();
    second.eth_mac_address = "02-00-00-00-0B-02";
    second.power_on_page = 9;
    tqz::ConfigImage third = second;
    third.eth_mac_address = "02-00-00-00-0B-01";  // the first one's again
    for (const tqz::ConfigImage* device : {&first, &second, &third}) {
        f.io.tcp_replies.push_back(tqz::mac_address_reply(*device));
        append_read_all_answers(*device, f.io.tcp_replies);
    }
    QTemporaryDir folder;
    f.ui.file_answers.push_back(folder.path());

    FleetDialog dialog(f.context);
    dialog.show();
    dialog.override_bulk_period(1);
    dialog.findChild<QPushButton*>(QStringLiteral("read_all_devices"))->click();
    QTableWidget* results = dialog.results();
    QTRY_COMPARE_WITH_TIMEOUT(results->rowCount(), 3, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 60000);
    QCOMPARE(results->item(0, 2)->text(), QStringLiteral("完了: 02-00-00-00-0B-01.dat"));
    QCOMPARE(results->item(1, 2)->text(), QStringLiteral("完了: 02-00-00-00-0B-02.dat"));
    QCOMPARE(results->item(2, 2)->text(), QStringLiteral("完了: 10.0.0.3.dat"));

    // Each file holds exactly the device's settings.
    for (const auto& [name, device] :
         {std::pair{"02-00-00-00-0B-01.dat", &first}, std::pair{"02-00-00-00-0B-02.dat", &second},
          std::pair{"10.0.0.3.dat", &third}}) {
        tqz::ConfigImage read = defaults();
        QVERIFY(tqz::read_settings_file(read, (folder.path() + "/" + name).toStdString()).ok);
        QVERIFY(tqz::compare_settings(read, *device, tqz::ComparedSettings::settings_file).empty());
    }
    // The selection comes back once the round has ended (after the last device's row).
    QTRY_COMPARE_WITH_TIMEOUT(f.link.select_number, 1, 10000);
    QCOMPARE(f.image.alarm_polarity, defaults().alarm_polarity);
}

void FleetDialogTest::the_compare_dialog_offers_it_in_the_server_role_only()
{
    DialogFixture f;
    f.use_tcp();
    {
        CompareDialog client(f.context);
        QVERIFY(!client.findChild<QPushButton*>(QStringLiteral("all_devices")));
    }
    f.link.client_server = 1;
    CompareDialog server(f.context);
    QVERIFY(server.findChild<QPushButton*>(QStringLiteral("all_devices")));
}

QTEST_MAIN(FleetDialogTest)
#include "fleet_dialog_test.moc"
