// The link's small parts: the re-entrancy guard and the device of a COM port.
#include <QTemporaryDir>
#include <QTest>

#include "link/reentrancy_guard.h"
#include "link/serial_device.h"
#include "model/preferences.h"

class LinkPartsTest : public QObject {
    Q_OBJECT

private slots:
    void guard_defers_nested_work_in_order();
    void guard_skips_ticks_while_busy();
    void com_ports_and_their_device_keys();
};

void LinkPartsTest::guard_defers_nested_work_in_order()
{
    ReentrancyGuard guard;
    QStringList log;
    guard.run_or_defer([&] {
        log << "outer begins";
        QVERIFY(guard.busy());
        guard.run_or_defer([&] {
            log << "first deferred";
            guard.run_or_defer([&] { log << "queued while draining"; });
            log << "first deferred ends";
        });
        guard.run_or_defer([&] { log << "second deferred"; });
        QCOMPARE(guard.deferred_count(), std::size_t{2});
        log << "outer ends";
    });
    QCOMPARE(log, (QStringList{"outer begins", "outer ends", "first deferred", "first deferred ends",
                               "second deferred", "queued while draining"}));
    QVERIFY(!guard.busy());
    QCOMPARE(guard.deferred_count(), std::size_t{0});
}

void LinkPartsTest::guard_skips_ticks_while_busy()
{
    ReentrancyGuard guard;
    int ticks = 0;
    bool inner = true;
    QVERIFY(guard.run_if_free([&] {
        ++ticks;
        inner = guard.run_if_free([&] { ++ticks; });
    }));
    QVERIFY(!inner);
    QCOMPARE(ticks, 1);
    QVERIFY(guard.run_if_free([&] { ++ticks; }));
    QCOMPARE(ticks, 2);
}

void LinkPartsTest::com_ports_and_their_device_keys()
{
    QTemporaryDir dir;
    const std::filesystem::path file = (dir.path() + QStringLiteral("/tqz470nrv.ini")).toStdString();
    QCOMPARE(serial_device_path(file, 0), std::string("/dev/ttyS0"));
    QCOMPARE(serial_device_path(file, 5), std::string("/dev/ttyS5"));
    QCOMPARE(serial_device_key(2), std::string("com3_device"));
    QVERIFY(tqz::write_preference(file, "com3_device", "/dev/ttyUSB0").ok);
    QCOMPARE(serial_device_path(file, 2), std::string("/dev/ttyUSB0"));
    QCOMPARE(serial_device_path(file, 1), std::string("/dev/ttyS1"));
}

QTEST_MAIN(LinkPartsTest)
#include "link_parts_test.moc"
