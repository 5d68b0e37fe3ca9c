// The display page, schedule, other settings and glyph insertion dialogs against the real
// simulator over loopback TCP: the frame of each Set button in both page modes, the all-days
// run, a page-mode reply that moves the program's PAS entries, and a settings file sent,
// switched between the page modes and read back with every PAS and off entry kept.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/pages/display_page_dialog.h"
#include "gui/dialogs/pages/glyph_insertion_dialog.h"
#include "gui/dialogs/pages/other_settings_dialog.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "core/link/command_link.h"
#include "core/model/field_encoding.h"
#include "core/model/settings_file.h"
#include "sim_client.h"

namespace {

const QString kEnd = QStringLiteral("\\r\\n");

QComboBox* combo(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<QComboBox*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no combo %s", name);
    return widget;
}

QPushButton* button(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no button %s", name);
    return widget;
}

// The 24 groups of a day whose entry e is at hour e, minute 0, with `pages[e]` (off after).
QString day_groups(const QStringList& pages)
{
    QString groups;
    for (int e = 0; e < 24; ++e)
        groups += QStringLiteral("%1").arg(e, 2, 10, QLatin1Char('0')) + "00" +
                  (e < pages.size() ? pages[e] : "000");
    return groups;
}

// Reads what the read-all run reads of the page fields, in its order (the schedules before
// the page mode), while an open dialog takes the answers. Each answer is handed to the
// dialog (a posted call, already queued when send_command returns) before the next read,
// as the run's ticks do.
bool read_page_fields(SimClient& rig, int frames_before)
{
    for (const char* read : {"RSD01\r\n", "RPOSP\r\n", "RIDPM\r\n", "RP\r\n"}) {
        tqz::send_command(rig.app->session(), read);
        QCoreApplication::processEvents();
    }
    return rig.sim->wait_for_frames(frames_before + 4);
}

}  // namespace

class PageDialogsLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void set_buttons_send_their_frames_data();
    void set_buttons_send_their_frames();
    void all_days_run_reaches_the_device_data();
    void all_days_run_reaches_the_device();
    void page_mode_reply_moves_the_programs_pas();
    void file_switched_and_read_back_keeps_pas_and_off();
};

void PageDialogsLinkTest::set_buttons_send_their_frames_data()
{
    QTest::addColumn<int>("page_mode");
    QTest::newRow("1-line") << 0;
    QTest::newRow("2-line") << 1;
}

void PageDialogsLinkTest::set_buttons_send_their_frames()
{
    QFETCH(int, page_mode);
    SimClient rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    app.image().page_mode = page_mode;
    const int count = page_mode == 0 ? 256 : 128;
    QStringList expected;
    int answers = 0;
    auto check = [&] {
        QVERIFY(rig.sim->wait_for_frames(static_cast<int>(expected.size())));
        QVERIFY(rig.env.ui->wait_for("Socket ＯＫ", answers));
    };

    {
        DisplayPageDialog dialog(app.dialogs());
        dialog.show();
        combo(&dialog, "display_page")->setCurrentIndex(4);
        button(&dialog, "set_display_page")->click();
        combo(&dialog, "display_page")->setCurrentIndex(count);
        button(&dialog, "set_display_page")->click();
        button(&dialog, "set_display_on")->click();
        expected << "P005" + kEnd << "PAS" + kEnd << "IDON" + kEnd;
        answers += 3;
        check();
    }
    {
        ScheduleDialog dialog(app.dialogs());
        dialog.show();
        combo(&dialog, "day")->setCurrentIndex(1);
        combo(&dialog, "hour")->setCurrentIndex(7);
        combo(&dialog, "minute")->setCurrentIndex(30);
        combo(&dialog, "page")->setCurrentIndex(11);
        combo(&dialog, "pattern")->setCurrentIndex(1);
        combo(&dialog, "page")->setCurrentIndex(count);  // PAS
        button(&dialog, "set")->click();
        QString groups = day_groups({"012", "PAS"});
        groups.replace(0, 4, QStringLiteral("0730"));
        expected << "SD02" + groups + kEnd;
        ++answers;
        check();
    }
    {
        OtherSettingsDialog dialog(app.dialogs());
        dialog.show();
        combo(&dialog, "power_on_page")->setCurrentIndex(count);
        button(&dialog, "set_power_on_page")->click();
        combo(&dialog, "power_on_page")->setCurrentIndex(6);
        button(&dialog, "set_power_on_page")->click();
        button(&dialog, "set_page_mode")->click();
        combo(&dialog, "connector_input")->setCurrentIndex(1);
        button(&dialog, "set_connector_input")->click();
        combo(&dialog, "font_size_bottom")->setCurrentIndex(2);
        button(&dialog, "set_font_size_bottom")->click();
        button(&dialog, "set_offset_top")->click();
        button(&dialog, "set_offset_bottom")->click();
        expected << "POSPAS" + kEnd << "POSP007" + kEnd << (page_mode == 0 ? "IDPM1" : "IDPM2") + kEnd
                 << "CIR" + kEnd << "CFSBL" + kEnd << "IDOT004" + kEnd << "IDOB100" + kEnd;
        answers += 7;
        check();
    }
    {
        GlyphInsertionDialog dialog(app.dialogs());
        dialog.show();
        // 2-line mode: the line labelled 002B is line 4.
        combo(&dialog, "page")->setCurrentIndex(3);
        combo(&dialog, "position")->setCurrentIndex(2);
        for (int size : {0, 1, 2}) {
            combo(&dialog, "size")->setCurrentIndex(size);
            combo(&dialog, "registration")->setCurrentIndex(GlyphInsertionDialog::registrations(size) - 1);
            button(&dialog, "set")->click();
        }
        expected << "G256P004I03" + kEnd << "G160P004I03" + kEnd << "G070P004I03" + kEnd;
        answers += 3;
        check();
    }
    QCOMPARE(rig.sim->frames(), expected);
}

void PageDialogsLinkTest::all_days_run_reaches_the_device_data()
{
    QTest::addColumn<bool>("fast");
    QTest::newRow("paced") << false;
    QTest::newRow("fast") << true;  // each day once the one before was answered
}

void PageDialogsLinkTest::all_days_run_reaches_the_device()
{
    QFETCH(bool, fast);
    SimClient rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    app.image().page_mode = 1;
    app.image().schedule_page[30][0] = 128;  // PAS
    app.image().schedule_page[30][1] = 5;
    {
        ScheduleDialog dialog(app.dialogs());
        if (!fast)
            dialog.set_run_period_ms(2);
        dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(fast);
        dialog.show();
        button(&dialog, "set_all")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    }
    const QStringList frames = rig.sim->frames();
    QCOMPARE(frames.size(), 31);
    for (int day = 0; day < 31; ++day) {
        const QStringList pages = day == 30 ? QStringList{"PAS", "006"} : QStringList{};
        QCOMPARE(frames[day],
                 "SD" + QString::fromStdString(tqz::two_digits(day + 1)) + day_groups(pages) + kEnd);
    }

    // Read back into a cleared day.
    app.image().schedule_page[30].fill(0);
    ScheduleDialog answers(app.dialogs());
    tqz::send_command(app.session(), "RSD31\r\n");
    QTRY_COMPARE(app.image().schedule_page[30][0], 128);
    QCOMPARE(app.image().schedule_page[30][1], 5);
    QCOMPARE(app.image().schedule_page[30][2], tqz::kScheduleOff);
}

void PageDialogsLinkTest::page_mode_reply_moves_the_programs_pas()
{
    SimClient rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    tqz::ConfigImage& image = app.image();
    image.power_on_page = 256;  // PAS, chosen by the operator in 1-line mode
    image.display_page = 256;
    image.schedule_page[0][0] = 256;
    image.schedule_page[0][1] = 199;
    OtherSettingsDialog answers(app.dialogs());
    tqz::send_command(app.session(), "IDPM2\r\n");  // the device goes to 2-line mode
    tqz::send_command(app.session(), "RIDPM\r\n");
    QTRY_COMPARE(image.page_mode, 1);
    QCOMPARE(image.power_on_page, 128);
    QCOMPARE(image.display_page, 128);
    QCOMPARE(image.schedule_page[0][0], 128);
    QCOMPARE(image.schedule_page[0][1], 199);  // a real page stays that page
    QCOMPARE(image.schedule_page[0][2], tqz::kScheduleOff);
}

void PageDialogsLinkTest::file_switched_and_read_back_keeps_pas_and_off()
{
    SimClient rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    tqz::ConfigImage& image = app.image();

    // A settings file in 1-line mode: day 1 with PAS, off, page 12 and page 129; power-on PAS.
    tqz::ConfigImage saved = image;
    saved.schedule_page[0][0] = 256;
    saved.schedule_page[0][1] = tqz::kScheduleOff;
    saved.schedule_page[0][2] = 11;
    saved.schedule_page[0][3] = 128;
    saved.power_on_page = 256;
    const std::filesystem::path file = rig.env.dir() / "pages.dat";
    QVERIFY(tqz::write_settings_file(saved, file).ok);
    rig.env.ui->file_answers = {QString::fromStdString(file.string())};
    app.main_window()->run_command(command::kFileOpen);
    QCOMPARE(image.schedule_page[0][0], 256);
    image.display_page = 256;  // PAS (the file does not keep the display page)

    {
        ScheduleDialog dialog(app.dialogs());
        dialog.set_run_period_ms(2);
        dialog.show();
        button(&dialog, "set_all")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
    }
    {
        DisplayPageDialog dialog(app.dialogs());
        button(&dialog, "set_display_page")->click();
        QCOMPARE(rig.frame(32), "PAS" + kEnd);
    }
    int frames = 32;
    for (const int mode : {1, 0}) {
        OtherSettingsDialog dialog(app.dialogs());
        dialog.show();
        button(&dialog, "set_power_on_page")->click();
        combo(&dialog, "page_mode")->setCurrentIndex(mode);
        button(&dialog, "set_page_mode")->click();
        frames += 2;
        // What the program holds is replaced by what the device answers.
        constexpr int kUnread = 77;
        image.schedule_page[0].fill(kUnread);
        image.power_on_page = kUnread;
        image.display_page = kUnread;
        QVERIFY(read_page_fields(rig, frames));
        frames += 4;
        const int pas = mode == 1 ? 128 : 256;
        QTRY_VERIFY(image.display_page != kUnread);  // the last answer is in
        QCOMPARE(image.display_page, pas);
        QCOMPARE(image.page_mode, mode);
        QCOMPARE(image.schedule_page[0][0], pas);
        QCOMPARE(image.schedule_page[0][1], tqz::kScheduleOff);
        QCOMPARE(image.schedule_page[0][2], 11);
        // 2-line mode has no page 129: the device dropped it, and it comes back off.
        QCOMPARE(image.schedule_page[0][3], tqz::kScheduleOff);
        QCOMPARE(image.schedule_page[0][4], tqz::kScheduleOff);
        QCOMPARE(image.power_on_page, pas);
    }
    const QStringList log = rig.sim->frames();
    QCOMPARE(log.size(), frames);
    QCOMPARE(log.mid(32, 6), (QStringList{"POSPAS" + kEnd, "IDPM2" + kEnd, "RSD01" + kEnd, "RPOSP" + kEnd,
                                          "RIDPM" + kEnd, "RP" + kEnd}));
    QCOMPARE(log.mid(38, 2), (QStringList{"POSPAS" + kEnd, "IDPM1" + kEnd}));
}

QTEST_MAIN(PageDialogsLinkTest)
#include "page_dialogs_link_test.moc"
