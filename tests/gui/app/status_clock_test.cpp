// The status-bar clock texts.
#include <QDateTime>
#include <QTest>

#include "gui/app/status_clock.h"

// Checks the status-bar clock texts row by row: each row fixes one moment, and the test compares
// its date and time texts separately with the expected strings. The fixed moments make the result
// independent of the machine's clock.
class StatusClockTest : public QObject {
    Q_OBJECT

private slots:
    void status_clock_texts_data();
    void status_clock_texts();
};

void StatusClockTest::status_clock_texts_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    // Month and day are padded with a space, hours, minutes and seconds with a zero.
    QTest::newRow("single digits") << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 8)) << "2024年 3月 5日  火曜日"
                                   << "09：07：08";
    QTest::newRow("Sunday") << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "2023年12月31日  日曜日"
                            << "23：59：59";
    QTest::newRow("Saturday") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)) << "2000年 1月 1日  土曜日"
                              << "00：00：00";
}

void StatusClockTest::status_clock_texts()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QCOMPARE(status_date_text(now.date()), date);
    QCOMPARE(status_time_text(now.time()), time);
}

QTEST_MAIN(StatusClockTest)
#include "status_clock_test.moc"
