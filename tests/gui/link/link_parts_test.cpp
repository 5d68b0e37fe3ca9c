// The link's small parts: the re-entrancy guard, the device of a COM port and the reason a
// serial device cannot be opened.
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "gui/link/reentrancy_guard.h"
#include "gui/link/serial_device.h"
#include "gui/link/serial_permission.h"
#include "core/model/preferences.h"

// Qt Test runs each private slot as one test, and the slot whose name ends in _data supplies the
// rows for its namesake. No state passes between slots: each builds its own guard, temporary
// directory or access record, so they can run in any order or alone. The guard tests log or count
// what nested lambdas do, the port test goes through a preferences file, and the last two cover
// both halves of a refusal message: reading a file's ownership and turning such a record into
// text.
class LinkPartsTest : public QObject {
    Q_OBJECT

private slots:
    void guard_defers_nested_work_in_order();
    void guard_skips_ticks_while_busy();
    void com_ports_and_their_device_keys();
    void permission_hint_names_the_real_cause_data();
    void permission_hint_names_the_real_cause();
    void device_access_reads_owner_group_and_mode();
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
            // Queued while the queue is being drained, this goes to the back, so it runs after
            // "second deferred" and not inside the work that asked for it.
            guard.run_or_defer([&] { log << "queued while draining"; });
            log << "first deferred ends";
        });
        guard.run_or_defer([&] { log << "second deferred"; });
        // Only the two direct requests are waiting here; the third is not made until the first of
        // them runs.
        QCOMPARE(guard.deferred_count(), std::size_t{2});
        log << "outer ends";
    });
    QCOMPARE(log, (QStringList{"outer begins", "outer ends", "first deferred", "first deferred ends",
                               "second deferred", "queued while draining"}));
    // The queue drains before the outermost call returns, so no event loop is needed to see the
    // result.
    QVERIFY(!guard.busy());
    QCOMPARE(guard.deferred_count(), std::size_t{0});
}

void LinkPartsTest::guard_skips_ticks_while_busy()
{
    ReentrancyGuard guard;
    int ticks = 0;
    // Starts as true so that the check below passes only if the nested call really returned false.
    bool inner = true;
    QVERIFY(guard.run_if_free([&] {
        ++ticks;
        inner = guard.run_if_free([&] { ++ticks; });
    }));
    QVERIFY(!inner);
    QCOMPARE(ticks, 1);
    // A skipped tick is dropped, not queued: the count goes from 1 to 2 here, not to 3.
    QVERIFY(guard.run_if_free([&] { ++ticks; }));
    QCOMPARE(ticks, 2);
}

void LinkPartsTest::com_ports_and_their_device_keys()
{
    QTemporaryDir dir;
    const std::filesystem::path file = (dir.path() + QStringLiteral("/tqz470nrv.ini")).toStdString();
    QCOMPARE(serial_device_path(file, 0), std::string("/dev/ttyS0"));
    QCOMPARE(serial_device_path(file, 5), std::string("/dev/ttyS5"));
    // The port index counts from 0 but the key counts from 1, so index 2 reads com3_device.
    // Without a key, the index itself goes into the default: 5 gives /dev/ttyS5.
    QCOMPARE(serial_device_key(2), std::string("com3_device"));
    QVERIFY(tqz::write_preference(file, "com3_device", "/dev/ttyUSB0").ok);
    QCOMPARE(serial_device_path(file, 2), std::string("/dev/ttyUSB0"));
    // An entry for one port leaves the others on their default.
    QCOMPARE(serial_device_path(file, 1), std::string("/dev/ttyS1"));
}

void LinkPartsTest::permission_hint_names_the_real_cause_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("in_group");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("hint");
    // The file type bit gives the leading "c" in the expected mode text: with 0660 it reads
    // crw-rw----.
    const int chr = S_IFCHR;
    QTest::newRow("dialout, not joined")
        << "dialout" << (chr | 0660) << false << false << "the user is not in the dialout group";
    QTest::newRow("dialout, joined but not logged in again")
        << "dialout" << (chr | 0660) << false << true
        << "the user has joined the dialout group, but this session does not hold it yet: log in again";
    QTest::newRow("another group that may use it")
        << "uucp" << (chr | 0660) << false << false << "the user is not in the uucp group";
    // 0620 gives the group write without read, so joining it would not open the device both ways.
    // The hint then states owner, group and mode and does not suggest membership.
    QTest::newRow("group may not write")
        << "tty" << (chr | 0620) << false << false << "the device belongs to root:tty with mode crw--w----";
    QTest::newRow("in the group, yet refused") << "dialout" << (chr | 0600) << true << true
                                               << "the device belongs to root:dialout with mode crw-------";
    // Neither membership nor the mode explains this refusal, so the hint reports just the facts.
    QTest::newRow("in the group with access") << "dialout" << (chr | 0660) << true << false
                                              << "the device belongs to root:dialout with mode crw-rw----";
}

void LinkPartsTest::permission_hint_names_the_real_cause()
{
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(bool, in_group);
    QFETCH(bool, listed);
    QFETCH(QString, hint);
    DeviceAccess access;
    access.owner = "root";
    access.group = group.toStdString();
    access.mode = static_cast<mode_t>(mode);
    access.in_group = in_group;
    access.listed_in_group = listed;
    QCOMPARE(QString::fromStdString(permission_hint(access)), hint);
}

void LinkPartsTest::device_access_reads_owner_group_and_mode()
{
    QTemporaryDir dir;
    const std::string file = (dir.path() + QStringLiteral("/device")).toStdString();
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
    // Set explicitly because the mode of a newly created file depends on the umask.
    QVERIFY(::chmod(file.c_str(), 0640) == 0);
    const DeviceAccess access = device_access(file);
    QVERIFY(!access.owner.empty());
    QVERIFY(!access.group.empty());
    QCOMPARE(mode_text(access.mode), QString("-rw-r-----").toStdString());
    QVERIFY(access.in_group);  // the file's group is the creator's own
    // A path that does not exist is reported through an empty owner.
    QVERIFY(device_access((dir.path() + QStringLiteral("/missing")).toStdString()).owner.empty());
}

QTEST_MAIN(LinkPartsTest)
#include "link_parts_test.moc"
