// The program's small parts: the code page 932 text boundary and the title byte limit, the
// re-entrancy guard, the status-bar clock texts and the device of a COM port.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "cp932_codec.h"
#include "model/preferences.h"
#include "reentrancy_guard.h"
#include "serial_device.h"
#include "status_clock.h"
#include "title_byte_limit.h"

// The tests come in two kinds: those with a _data slot run once per row of that table, the others
// run once. Each test builds its own guard, edit or directory, so they do not depend on their
// order.
class UnitTest : public QObject {
    Q_OBJECT

private slots:
    void cp932_matches_windows_data();
    void cp932_matches_windows();
    void cp932_reports_what_it_cannot_hold();
    void title_limit_counts_bytes_not_characters_data();
    void title_limit_counts_bytes_not_characters();
    void guard_defers_nested_work_in_order();
    void guard_skips_ticks_while_busy();
    void status_clock_texts_data();
    void status_clock_texts();
    void com_ports_and_their_device_keys();
};

void UnitTest::cp932_matches_windows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");  // what the bytes read back as, when not `text`
    QTest::newRow("ASCII") << "TQZ 470" << QByteArray("TQZ 470") << QString();
    QTest::newRow("half-width katakana") << "ｱﾌﾟﾘ" << QByteArray("\xB1\xCC\xDF\xD8") << QString();
    QTest::newRow("kanji and kana") << "日付，時刻" << QByteArray("\x93\xFA\x95\x74\x81\x43\x8E\x9E\x8D\x8F") << QString();
    QTest::newRow("full-width space") << "　" << QByteArray("\x81\x40") << QString();
    // Reading back does not undo writing here: U+00AC goes to 81 CA, which is read as U+FFE2, so
    // `decoded` is filled in.
    QTest::newRow("not sign U+00AC") << QString(QChar(0x00AC)) << QByteArray("\x81\xCA") << QString(QChar(0xFFE2));
    // 81 60 has to be the full-width tilde U+FF5E, as on Windows, and not the wave dash U+301C of
    // other Shift_JIS tables.
    QTest::newRow("full-width tilde") << "～" << QByteArray("\x81\x60") << QString();
    QTest::newRow("parallel U+2225") << QString(QChar(0x2225)) << QByteArray("\x81\x61") << QString();
    QTest::newRow("minus U+FF0D") << QString(QChar(0xFF0D)) << QByteArray("\x81\x7C") << QString();
    QTest::newRow("NEC circled one") << "①" << QByteArray("\x87\x40") << QString();
    QTest::newRow("IBM small roman one") << "ⅰ" << QByteArray("\xFA\x40") << QString();
    QTest::newRow("IBM kanji U+7E8A") << QString(QChar(0x7E8A)) << QByteArray("\xFA\x5C") << QString();
}

void UnitTest::cp932_matches_windows()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    // Set to the opposite of what is expected, so a conversion that never touches it fails the
    // test.
    bool ok = false;
    const std::string encoded = to_cp932(text, &ok);
    QVERIFY(ok);
    QCOMPARE(QByteArray::fromStdString(encoded), bytes);
    QCOMPARE(from_cp932(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
             decoded.isEmpty() ? text : decoded);
    QCOMPARE(cp932_length(text), static_cast<std::size_t>(bytes.size()));
}

void UnitTest::cp932_reports_what_it_cannot_hold()
{
    bool ok = true;
    // One "?" per character that has no code, not per UTF-16 unit: the emoji takes two units and
    // still gives "a?b".
    QCOMPARE(to_cp932(QStringLiteral("a😀b"), &ok), std::string("a?b"));
    QVERIFY(!ok);
    QCOMPARE(to_cp932(QStringLiteral("aé"), &ok), std::string("a?"));
    QVERIFY(!ok);
    // The NEC-selected copy of an IBM extension reads as the same character.
    QCOMPARE(from_cp932("\xED\x40"), QString(QChar(0x7E8A)));
    // A lead byte without its trail byte, and a byte that is no character.
    QCOMPARE(from_cp932("A\x81"), QStringLiteral("A") + QChar(0xFFFD));
    // Only the bad byte is replaced. Were A0 taken for a lead byte, the Z would be lost with it.
    QCOMPARE(from_cp932("\xA0Z"), QString(QChar(0xFFFD)) + QStringLiteral("Z"));
}

void UnitTest::title_limit_counts_bytes_not_characters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("accepted");
    const QString kanji28 = QString(28, QChar(0x65E5));  // 日 x 28 = 56 bytes
    QTest::newRow("56 single-byte") << QString(56, 'a') << QString(56, 'a') << true;
    QTest::newRow("57 single-byte") << QString(57, 'a') << QString(56, 'a') << false;
    QTest::newRow("28 double-byte") << kanji28 << kanji28 << true;
    QTest::newRow("29 double-byte") << kanji28 + QChar(0x65E5) << kanji28 << false;
    // The last character needs two bytes where one is left, so the result is 55 bytes long and
    // never ends in half a character.
    QTest::newRow("55 + one double-byte") << QString(55, 'a') + "ア" << QString(55, 'a') << false;
    QTest::newRow("half-width kana are one byte") << QString(56, QChar(0xFF71)) << QString(56, QChar(0xFF71)) << true;
}

void UnitTest::title_limit_counts_bytes_not_characters()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, accepted);
    QCOMPARE(truncate_to_cp932_bytes(typed, 56), kept);
    QLineEdit edit;
    limit_title_edit(&edit);
    int pos = 0;
    // A copy, because validate() may change the string it is given.
    QString input = typed;
    QCOMPARE(edit.validator()->validate(input, pos) == QValidator::Acceptable, accepted);
    // Typing into the edit: what goes past 56 bytes is refused.
    for (const QChar c : typed) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // Delivered directly to the edit, so it needs no window and no focus, and the result can
        // be read as soon as the loop ends.
        QApplication::sendEvent(&edit, &key);
    }
    QCOMPARE(edit.text(), kept);
}

// Checks the order in which work handed to a busy guard is done: after the current work has
// returned, in the order of arrival, and never nested inside other work.
void UnitTest::guard_defers_nested_work_in_order()
{
    ReentrancyGuard guard;
    QStringList log;
    // The guard is free, so this work runs at once, inside the call.
    guard.run_or_defer([&] {
        log << "outer begins";
        QVERIFY(guard.busy());
        guard.run_or_defer([&] {
            log << "first deferred";
            // Handed in while the queue is being worked off, so it goes to the back, behind
            // "second deferred", and does not run in the middle of "first deferred".
            guard.run_or_defer([&] { log << "queued while draining"; });
            log << "first deferred ends";
        });
        guard.run_or_defer([&] { log << "second deferred"; });
        // Two and not three: the innermost work is handed in only when "first deferred" runs, and
        // that has not happened yet.
        QCOMPARE(guard.deferred_count(), std::size_t{2});
        log << "outer ends";
    });
    QCOMPARE(log, (QStringList{"outer begins", "outer ends", "first deferred", "first deferred ends",
                               "second deferred", "queued while draining"}));
    // The outer call returns only after the queue is empty, including the work that was added
    // during the draining.
    QVERIFY(!guard.busy());
    QCOMPARE(guard.deferred_count(), std::size_t{0});
}

void UnitTest::guard_skips_ticks_while_busy()
{
    ReentrancyGuard guard;
    int ticks = 0;
    // Starts true, so only a refused nested call can make the check below pass.
    bool inner = true;
    QVERIFY(guard.run_if_free([&] {
        ++ticks;
        inner = guard.run_if_free([&] { ++ticks; });
    }));
    QVERIFY(!inner);
    QCOMPARE(ticks, 1);
    // The guard is free again and the count goes from 1 to 2. It would be 3 if the refused tick
    // had been kept for later; run_if_free drops work where run_or_defer queues it.
    QVERIFY(guard.run_if_free([&] { ++ticks; }));
    QCOMPARE(ticks, 2);
}

void UnitTest::status_clock_texts_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // Month and day are padded with a space, hours, minutes and seconds with a zero, and the
    // colons are full-width: 9:07:08 becomes 09：07：08.
    QTest::newRow("single digits") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)) << "2024年 3月 5日  火曜日"
                                   << "09：07：08";
    // Qt numbers the days from Monday as 1 to Sunday as 7, so this row covers the upper end of the
    // weekday names. Its two-digit month and day also show the date without padding.
    QTest::newRow("Sunday") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "2023年12月31日  日曜日"
                            << "23：59：59";
    QTest::newRow("Saturday") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)) << "2000年 1月 1日  土曜日"
                              << "00：00：00";
}

void UnitTest::status_clock_texts()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QCOMPARE(status_date_text(now.date()), date);
    QCOMPARE(status_time_text(now.time()), time);
}

void UnitTest::com_ports_and_their_device_keys()
{
    QTemporaryDir dir;
    // The file does not exist yet, so the first two checks show the default for a port without a
    // key: /dev/ttyS and the index.
    const std::filesystem::path file = (dir.path() + QStringLiteral("/tqz470nrv.ini")).toStdString();
    QCOMPARE(serial_device_path(file, 0), std::string("/dev/ttyS0"));
    QCOMPARE(serial_device_path(file, 5), std::string("/dev/ttyS5"));
    // The index counts from 0 but the key counts from 1, so index 2 belongs to com3_device.
    QCOMPARE(serial_device_key(2), std::string("com3_device"));
    QVERIFY(tqz::write_preference(file, "com3_device", "/dev/ttyUSB0").ok);
    QCOMPARE(serial_device_path(file, 2), std::string("/dev/ttyUSB0"));
    // The key written for index 2 must not affect its neighbour, which keeps its default.
    QCOMPARE(serial_device_path(file, 1), std::string("/dev/ttyS1"));

    // A pseudo-terminal pair gives the test a real device without hardware. O_NOCTTY keeps it from
    // becoming the controlling terminal, and the master stays open until the checks are done so
    // that the slave's device node remains.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // POSIX wants both calls made on the master before the slave is used.
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    // ptsname() may return a pointer to static storage, so the name is copied at once.
    const std::string slave = ptsname(master);
    const std::string link = (dir.path() + QStringLiteral("/pty")).toStdString();
    QVERIFY(symlink(slave.c_str(), link.c_str()) == 0);
    QVERIFY(is_pseudo_terminal(slave));
    // A symbolic link to the slave has to give the same answer as the slave, so the name alone
    // cannot decide.
    QVERIFY(is_pseudo_terminal(link));
    // Two counterexamples: /dev/null is a character device but no terminal, and the preferences
    // file written above is a regular file.
    QVERIFY(!is_pseudo_terminal("/dev/null"));
    QVERIFY(!is_pseudo_terminal(file.string()));
    ::close(master);
}

QTEST_MAIN(UnitTest)
#include "unit_test.moc"
