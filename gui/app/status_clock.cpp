/*
 * Turns a date and a time into padded text, so that the parts keep their places as the values
 * change.
 */
#include "gui/app/status_clock.h"

#include <array>

QString status_date_text(const QDate& date)
{
    // The modulo below wraps Sunday's 7 to index 0, while Tuesday's 2 stays 2 and picks 火曜日.
    static const std::array<QString, 7> weekdays{QStringLiteral("日曜日"), QStringLiteral("月曜日"),
                                                 QStringLiteral("火曜日"), QStringLiteral("水曜日"),
                                                 QStringLiteral("木曜日"), QStringLiteral("金曜日"),
                                                 QStringLiteral("土曜日")};
    // Qt numbers Monday 1 .. Sunday 7; the names start with Sunday.
    const QString& weekday = weekdays[static_cast<std::size_t>(date.dayOfWeek() % 7)];
    return QStringLiteral("%1年%2月%3日  ").arg(date.year(), 4).arg(date.month(), 2).arg(date.day(), 2) +
           weekday;
}

QString status_time_text(const QTime& time)
{
    // Base 10 is spelled out only to reach the fill argument: 7 becomes "07", not " 7".
    return QStringLiteral("%1：%2：%3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}
