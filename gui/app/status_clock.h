// The texts of the main window's status-bar clock.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// "2024年 3月 5日  火曜日": year, month and day right-aligned in two places, two spaces, the
// weekday.
QString status_date_text(const QDate& date);

// "09：05：07", with full-width colons.
QString status_time_text(const QTime& time);
