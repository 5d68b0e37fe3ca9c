// The send-all and read-settings dialogs in process on a fake link: the start checks, the
// run's progress and percentage, closing when it went through, staying open when it stopped,
// the hold-time box that lets the run go on, and the reads refused on the broadcast address;
// the first "No Connect" that ends every run, 中止 and the close box, the status bar's line on
// how a run ended, and a read that stops half-way taking nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "dialog_fixture.h"
#include "event_wait.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "core/link/bulk_steps.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"

namespace {

constexpr std::string_view kConfirm = "本機が自動切換えでない事を確認してください";
constexpr int kFastPeriodMs = 1;

// Every text the percentage box showed, in order (a repeated text shows once).
QStringList* record_percentages(SettingsDialog& dialog)
{
    auto* texts = new QStringList;
    QObject::connect(dialog.percent_box(), &QLineEdit::textChanged, &dialog,
                     [texts](const QString& text) { *texts << text; });
    QObject::connect(&dialog, &QObject::destroyed, [texts] { delete texts; });
    return texts;
}

// 0 after the first step up to 99 before the last, then the blank of the end.
QStringList every_percentage()
{
    QStringList texts;
    for (int percent = 0; percent <= 99; ++percent)
        texts << QString::number(percent);
    return texts << QStringLiteral("   ");
}

QPushButton* button(const QDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

class SettingsRunsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void send_all_opens_as_its_template_says();
    void send_all_start_checks_data();
    void send_all_start_checks();
    void send_all_runs_to_the_end_and_closes();
    void send_all_stops_at_a_refused_title_and_stays_open();
    void send_all_goes_on_after_the_hold_time_box();
    void read_settings_runs_closes_and_marks_the_read_unsaved();
    void read_settings_is_refused_on_the_broadcast_address();
    void read_settings_that_stops_takes_nothing();
    void a_paced_run_stops_at_the_first_no_connect();
    void abort_ends_the_run_after_the_reply_it_waits_for_data();
    void abort_ends_the_run_after_the_reply_it_waits_for();
};

void SettingsRunsTest::send_all_opens_as_its_template_says()
{
    DialogFixture f;
    f.device_stays_silent();
    f.use_serial(1, tqz::kBroadcastAddress);
    f.link.corner_clicks = 5;
    f.link.select_number = 0;
    SendAllDialog dialog(f.context);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("全項目の設定"));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("slave_address"))->currentText(),
             QStringLiteral("Bloadcast"));
    QCOMPARE(dialog.progress_bar()->maximum(), tqz::kSendAllSteps);
    QVERIFY(dialog.percent_box()->isReadOnly());
    QCOMPARE(button(dialog, "send_all")->text(), QStringLiteral("設定"));
    QCOMPARE(f.link.corner_clicks, 0);

    ReadSettingsDialog read(f.context);
    QCOMPARE(read.windowTitle(), QStringLiteral("設定項目の読み込み"));
    auto* slave = read.findChild<QComboBox*>(QStringLiteral("slave_address"));
    QCOMPARE(slave->count(), 32);         // no broadcast entry ...
    QCOMPARE(slave->currentIndex(), -1);  // ... so the broadcast chosen elsewhere shows none
    QCOMPARE(read.progress_bar()->maximum(), tqz::kReadAllSteps);
    QCOMPARE(button(read, "read")->text(), QStringLiteral("読み込み"));
}

void SettingsRunsTest::send_all_start_checks_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("tcp_connected");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("No to the question") << false << true << QStringList{QString::fromUtf8(kConfirm.data())};
    QTest::newRow("TCP/IP not connected")
        << true << false
        << QStringList{QString::fromUtf8(kConfirm.data()), QStringLiteral("Socket が接続されていません")};
}

void SettingsRunsTest::send_all_start_checks()
{
    QFETCH(bool, answer);
    QFETCH(bool, tcp_connected);
    QFETCH(QStringList, boxes);
    DialogFixture f;
    f.device_stays_silent();
    f.use_tcp();
    f.link.tcp_connected = tcp_connected ? 1 : 0;
    f.ui.answers = {answer};
    SendAllDialog dialog(f.context);
    dialog.show();
    button(dialog, "send_all")->click();
    QStringList shown;
    for (const std::string& text : f.ui.first_lines())
        shown << QString::fromStdString(text);
    QCOMPARE(shown, boxes);
    QVERIFY(!dialog.bulk_running());
    QVERIFY(f.io.tcp_commands.empty());
    QCOMPARE(f.link.bulk_busy, 0);
    QVERIFY(button(dialog, "close")->isEnabled());
}

void SettingsRunsTest::send_all_runs_to_the_end_and_closes()
{
    DialogFixture f;
    f.device_stays_silent();
    SendAllDialog dialog(f.context);
    dialog.override_bulk_period(kFastPeriodMs);
    dialog.show();
    const QStringList* percentages = record_percentages(dialog);
    int bar_peak = 0;
    connect(dialog.progress_bar(), &QProgressBar::valueChanged, &dialog,
            [&bar_peak](int value) { bar_peak = std::max(bar_peak, value); });
    button(dialog, "send_all")->click();
    QVERIFY(!button(dialog, "close")->isEnabled());
    // A second press asks again and then does nothing.
    button(dialog, "send_all")->click();
    QCOMPARE(f.ui.count(kConfirm), 2);
    dialog.reject();
    QVERIFY(dialog.isVisible());

    QVERIFY(wait_until([&] { return !dialog.isVisible(); }));
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(f.io.serial_frames.size(), std::size_t{306});  // four steps send nothing
    QCOMPARE(f.io.serial_frames.front(), *tqz::encode_title_command(f.image, 0));
    QCOMPARE(f.io.serial_frames.back(), tqz::all_title_positions_command(f.image));
    QCOMPARE(*percentages, every_percentage());
    QCOMPARE(bar_peak, tqz::kSendAllSteps - 1);
    QCOMPARE(dialog.progress_bar()->value(), 0);
    QCOMPARE(f.link.bulk_busy, 0);
    QCOMPARE(f.ui.texts(), (std::vector<std::string>{std::string(kConfirm), std::string(kConfirm)}));
    QVERIFY2(dialog.bulk_outcome().startsWith(QStringLiteral("全項目の設定: 完了 (310 ステップ, ")),
             qPrintable(dialog.bulk_outcome()));
    QVERIFY(dialog.bulk_outcome().endsWith(QStringLiteral(" 秒)")));
}

void SettingsRunsTest::send_all_stops_at_a_refused_title_and_stays_open()
{
    DialogFixture f;
    f.device_stays_silent();
    f.image.page_title[4] = std::string(58, '\x82');  // 29 full-width characters: too long
    SendAllDialog dialog(f.context);
    dialog.override_bulk_period(kFastPeriodMs);
    dialog.show();
    const QStringList* percentages = record_percentages(dialog);
    button(dialog, "send_all")->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QVERIFY(dialog.isVisible());  // stopped: the dialog stays open with Close enabled
    QVERIFY(button(dialog, "close")->isEnabled());
    QCOMPARE(f.io.serial_frames.size(), std::size_t{4});  // the titles before it
    QCOMPARE(f.ui.texts(), (std::vector<std::string>{std::string(kConfirm), std::string(tqz::kJisWarning)}));
    QCOMPARE(dialog.progress_bar()->value(), 5);  // the bar and the box keep their last state
    QCOMPARE(percentages->back(), QStringLiteral("1"));
    QCOMPARE(f.link.bulk_busy, 0);
    QCOMPARE(f.link.reply_error, 0);

    // Mended, the run starts again at the first step.
    f.image.page_title[4].clear();
    f.io.serial_frames.clear();
    button(dialog, "send_all")->click();
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }));
    QCOMPARE(f.io.serial_frames.size(), std::size_t{306});
}

void SettingsRunsTest::send_all_goes_on_after_the_hold_time_box()
{
    DialogFixture f;
    f.device_stays_silent();
    f.image.alarm_hold_time = "02";
    SendAllDialog dialog(f.context);
    dialog.override_bulk_period(kFastPeriodMs);
    dialog.show();
    int step_of_box = 0;
    f.ui.on_message = [&](const RecordedBox& box) {
        if (box.text == tqz::kHoldTimeError)
            step_of_box = dialog.progress_bar()->value() + 1;  // the box comes inside its step
    };
    button(dialog, "send_all")->click();
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }));
    QCOMPARE(step_of_box, 289);
    QCOMPARE(f.io.serial_frames.size(), std::size_t{305});
    for (const std::string& frame : f.io.serial_frames)
        QVERIFY(!frame.starts_with("ADT"));
    QCOMPARE(f.ui.texts(),
             (std::vector<std::string>{std::string(kConfirm), std::string(tqz::kHoldTimeError)}));
}

void SettingsRunsTest::read_settings_runs_closes_and_marks_the_read_unsaved()
{
    DialogFixture f;
    f.device_stays_silent();
    f.use_serial(1, 7);
    ReadSettingsDialog dialog(f.context);
    dialog.override_bulk_period(kFastPeriodMs);
    dialog.show();
    const QStringList* percentages = record_percentages(dialog);
    button(dialog, "read")->click();
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }));
    QCOMPARE(f.io.serial_frames.size(), std::size_t{306});
    QCOMPARE(f.io.serial_frames[0], std::string("07RCA001\r\n"));
    QCOMPARE(f.io.serial_frames[255], std::string("07RCA256\r\n"));
    QCOMPARE(f.io.serial_frames[256], std::string("07RSD01\r\n"));
    QCOMPARE(f.io.serial_frames[286], std::string("07RSD31\r\n"));
    QCOMPARE(f.io.serial_frames[305], std::string("07RTSDS\r\n"));
    QCOMPARE(*percentages, every_percentage());
    // What was read is in no file: New, Open and exit ask before it is lost.
    QCOMPARE(f.image.data_present, 1);
    QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(kConfirm)});
}

void SettingsRunsTest::read_settings_is_refused_on_the_broadcast_address()
{
    DialogFixture f;
    f.device_stays_silent();
    f.use_serial(1, tqz::kBroadcastAddress);  // chosen in another dialog
    ReadSettingsDialog dialog(f.context);
    dialog.show();
    button(dialog, "read")->click();
    QVERIFY(!dialog.bulk_running());
    QVERIFY(dialog.isVisible());
    QVERIFY(f.io.serial_frames.empty());
    QCOMPARE(f.link.bulk_busy, 0);
    // Refused before the question: nothing would come back whatever the answer.
    QCOMPARE(f.ui.first_lines(), std::vector<std::string>{std::string(tqz::kBroadcastReadRefused)});
    QCOMPARE(f.ui.boxes.front().icon, tqz::BoxIcon::warning);

    // With an address chosen in its own combo the run starts.
    dialog.findChild<QComboBox*>(QStringLiteral("slave_address"))->setCurrentIndex(3);
    dialog.override_bulk_period(kFastPeriodMs);
    button(dialog, "read")->click();
    QVERIFY(dialog.bulk_running());
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }));
    QCOMPARE(f.io.serial_frames.front(), std::string("03RCA001\r\n"));
}

// A read that stops half-way leaves the program's settings as they were: the replies that
// came went into a scratch copy, and the box says that nothing was taken.
void SettingsRunsTest::read_settings_that_stops_takes_nothing()
{
    DialogFixture f;
    f.device_stays_silent();
    f.use_tcp();
    f.image.page_title[0] = "\x82\x79";  // Ｚ
    f.image.page_title[1] = "\x82\x78";  // Ｙ, not read
    // The first read is answered; then the device falls silent and the run stops.
    std::string title_reply = "CA001"
                              "2341"
                              "2342";
    for (int i = 0; i < 26; ++i)
        title_reply += "2121";
    f.io.tcp_replies = {title_reply + "\r\n", std::nullopt};
    std::string read_while_running;
    f.ui.on_message = [&](const RecordedBox& box) {
        if (box.first_line() == "Answer が､きません")
            read_while_running = f.image.page_title[0];
    };
    QMainWindow window;
    ReadSettingsDialog dialog(f.context, &window);
    dialog.override_bulk_period(20);
    dialog.show();
    button(dialog, "read")->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QVERIFY(dialog.isVisible());                                    // stopped by the silence: stays open
    QCOMPARE(read_while_running, std::string("\x82\x60\x82\x61"));  // ＡＢ, decoded as it came
    QCOMPARE(f.io.tcp_commands, (std::vector<std::string>{"RCA001\r\n", "RCA002\r\n"}));
    QCOMPARE(f.image.page_title[0], std::string("\x82\x79"));
    QCOMPARE(f.image.page_title[1], std::string("\x82\x78"));
    QCOMPARE(f.ui.first_lines(),
             (std::vector<std::string>{std::string(kConfirm), "Answer が､きません",
                                       "設定項目の読み込みをステップ 2 で停止しました。"}));
    QCOMPARE(f.ui.boxes.back().text,
             "設定項目の読み込みをステップ 2 で停止しました。\n読み込んだ値は取り込んでいません"
             "（プログラムの設定は読み込み前のままです）。");
    QCOMPARE(f.image.data_present, 0);
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("設定項目の読み込み: ステップ 2 で停止 (Answer が､きません)"));
}

// A paced run against a device that does not answer: the first "No Connect" ends it, one box
// and not one every few steps.
void SettingsRunsTest::a_paced_run_stops_at_the_first_no_connect()
{
    DialogFixture f;
    QTimer main_tick;  // the main window's tick, much shortened: the reply time-out
    QObject::connect(&main_tick, &QTimer::timeout, [&f] { tqz::check_reply_timeout(f.session); });
    main_tick.start(1);
    QMainWindow window;
    SendAllDialog dialog(f.context, &window);
    dialog.override_bulk_period(5);
    dialog.show();
    button(dialog, "send_all")->click();
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QTest::qWait(200);  // no box after the run either
    QVERIFY(dialog.isVisible());
    QVERIFY(button(dialog, "close")->isEnabled());
    QCOMPARE(f.ui.count_starting("No Connect"), 1);
    QVERIFY(f.ui.find(
        "No Connect\nCOM1 から応答がありません\nステップ 1: CA001"));  // the step that got no answer
    QCOMPARE(f.ui.texts().size(), std::size_t{2});
    QVERIFY(f.io.serial_frames.size() < std::size_t{306});
    QCOMPARE(f.link.bulk_busy, 0);
    const QString outcome = window.statusBar()->currentMessage();
    QVERIFY2(outcome.startsWith(QStringLiteral("全項目の設定: ステップ ")), qPrintable(outcome));
    QVERIFY2(outcome.endsWith(QStringLiteral(" で停止 (No Connect)")), qPrintable(outcome));
}

void SettingsRunsTest::abort_ends_the_run_after_the_reply_it_waits_for_data()
{
    QTest::addColumn<bool>("close_box");
    QTest::newRow("中止") << false;
    QTest::newRow("close box") << true;
}

// 中止 (or the close box) while a fast run waits for a reply: the run ends once that reply came,
// sends nothing more, and the dialog stays open.
void SettingsRunsTest::abort_ends_the_run_after_the_reply_it_waits_for()
{
    QFETCH(bool, close_box);
    DialogFixture f;
    SendAllDialog dialog(f.context);
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.show();
    QPushButton* abort = dialog.abort_button();
    QVERIFY(abort);
    QCOMPARE(abort->text(), QStringLiteral("中止"));
    QVERIFY(!abort->isEnabled());
    button(dialog, "send_all")->click();
    QVERIFY(abort->isEnabled());
    QVERIFY(wait_until([&] { return f.io.serial_frames.size() == 1; }));
    if (close_box)
        dialog.close();
    else
        abort->click();
    QTest::qWait(50);
    QVERIFY(dialog.bulk_running());  // the reply of step 1 is still owed
    QVERIFY(dialog.isVisible());
    f.serial_reply("GO\r\n");
    QVERIFY(wait_until([&] { return !dialog.bulk_running(); }));
    QTest::qWait(50);
    QCOMPARE(f.io.serial_frames.size(), std::size_t{1});
    QVERIFY(dialog.isVisible());
    QVERIFY(button(dialog, "close")->isEnabled());
    QVERIFY(!abort->isEnabled());
    QCOMPARE(f.link.bulk_busy, 0);
    QCOMPARE(dialog.bulk_outcome(), QStringLiteral("全項目の設定: ステップ 1 で中止"));
    QCOMPARE(f.ui.texts(), std::vector<std::string>{std::string(kConfirm)});
}

QTEST_MAIN(SettingsRunsTest)
#include "settings_runs_test.moc"
