// Start-up and exit: the single-copy rule (a second start hands its file to the first copy, in
// this process and against a running copy of the real program, and a lock left by a killed
// copy), the command line, the first start's interface choice, the windows' places, the order
// of defaults and preferences, and the exit path with its refusal and its unsaved-data
// question.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <QDialog>
#include <QTimer>

#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/app/program_arguments.h"
#include "gui/app/window_placement.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"
#include "gui/app/single_instance.h"
#include "test_environment.h"

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void second_start_hands_its_file_to_the_first();
    void running_program_takes_the_file_of_a_second_start_and_its_stale_lock_is_taken();
    void help_and_version_need_no_window();
    void first_start_asks_for_the_interface();
    void first_start_choice_of_a_serial_device();
    void windows_open_where_they_were_left();
    void preferences_are_read_after_the_defaults();
    void exit_data();
    void exit();
};

namespace {

// A settings file with date_range `value`, in the test's folder.
std::filesystem::path settings_file(const TestEnvironment& env, const char* name, int value)
{
    tqz::ConfigImage image;
    image.date_range = value;
    const std::filesystem::path file = env.dir() / name;
    if (!tqz::write_settings_file(image, file).ok)
        return {};
    return file;
}

}  // namespace

// A second start hands its file to the first copy, which opens it, and ends without a box;
// a copy that holds the lock but does not answer gives the box.
void StartupTest::second_start_hands_its_file_to_the_first()
{
    TestEnvironment env;
    env.use_tcp();
    auto first = env.start_application();
    QVERIFY(first);
    RecordingUserInterface* first_ui = env.ui;
    const std::filesystem::path file = settings_file(env, "site.dat", 5);
    QVERIFY(!file.empty());

    auto second = env.make_application();
    QVERIFY(!second->start(file));
    QCOMPARE(second->main_window(), nullptr);
    QVERIFY(env.ui->boxes.empty());
    QTRY_COMPARE(first->files().current_file(), file);
    QCOMPARE(first->image().date_range, 5);
    QVERIFY(first_ui->boxes.empty());
    QVERIFY(first->main_window()->isVisible());

    // Without a file: the window only comes to the front.
    auto third = env.make_application();
    QVERIFY(!third->start());
    QVERIFY(env.ui->boxes.empty());
    QCOMPARE(first->files().current_file(), file);

    // Once the first copy has ended, a new one starts (the socket it left is taken over).
    first.reset();
    second.reset();
    third.reset();
    QVERIFY(env.start_application());

    // A lock held by a copy that does not answer.
    TestEnvironment other;
    other.use_tcp();
    SingleInstance silent;
    QVERIFY(silent.acquire());
    auto refused = other.make_application();
    QVERIFY(!refused->start());
    QCOMPARE(other.ui->boxes.size(), std::size_t{1});
    const RecordedBox& box = other.ui->boxes.front();
    QCOMPARE(box.caption, std::string("TQZ-470NRV"));
    QCOMPARE(box.text, std::string("２重に起動はできません"));
    QCOMPARE(box.icon, tqz::BoxIcon::none);
    QVERIFY(!box.beep);
}

// The real program: `tqz470nrv FILE.dat` while it runs hands the file over (the running copy
// keeps it in its recent files); a killed copy's lock and socket do not block the next start.
void StartupTest::running_program_takes_the_file_of_a_second_start_and_its_stale_lock_is_taken()
{
    TestEnvironment env;
    env.use_tcp();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);  // the test's XDG directories included
    program.start(QStringLiteral(TQZ_PROGRAM_PATH), {});
    QVERIFY(program.waitForStarted(10000));
    const QString lock = SingleInstance::default_lock_path();
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile file(lock);
            return file.open(QIODevice::ReadOnly) &&
                   file.readLine().trimmed().toLongLong() == program.processId();
        },
        15000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(SingleInstance(lock).socket_path()), 15000);

    const std::filesystem::path file = settings_file(env, "handed.dat", 3);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(TQZ_PROGRAM_PATH), {QString::fromStdString(file.string())});
    QVERIFY(second.waitForFinished(20000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            const std::optional<std::string> recent = tqz::read_preference(env.preferences_file(),
                                                                           "recent_file1");
            return recent && *recent == file.string();
        },
        15000));
    QCOMPARE(program.state(), QProcess::Running);

    // A crash leaves the lock file behind; it must not block the next start.
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(QFile::exists(lock));
    auto next = env.make_application();
    QVERIFY(next->start());
    QVERIFY(env.ui->boxes.empty());
}

// --help and --version print and end without a window, also with no display at all.
void StartupTest::help_and_version_need_no_window()
{
    for (const QString& argument : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TQZ_PROGRAM_PATH), {argument});
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.startsWith(argument == QStringLiteral("--help") ? QStringLiteral("Usage: tqz470nrv")
                                                                     : QStringLiteral("tqz470nrv 1.")),
                 qPrintable(out));
    }
    const ProgramArguments file = parse_program_arguments({"site.dat"});
    QCOMPARE(file.file, std::string("site.dat"));
    QVERIFY(file.error.empty());
    QCOMPARE(parse_program_arguments({"--", "-odd.dat"}).file, std::string("-odd.dat"));
    QVERIFY(!parse_program_arguments({"--bogus"}).error.empty());
    QVERIFY(!parse_program_arguments({"a.dat", "b.dat"}).error.empty());
}

// The first start, without a preferences file, asks where the device is and starts on it;
// a later start asks nothing.
void StartupTest::first_start_asks_for_the_interface()
{
    TestEnvironment env;
    {
        auto app = env.make_application();
        env.ui->first_link_answers.push_back(FirstLinkChoice{true, {}});
        QVERIFY(app->start());
        QCOMPARE(env.ui->first_link_questions, 1);
        QCOMPARE(app->link().interface_kind, 1);
        QVERIFY(!app->serial().is_open());
        QVERIFY(env.ui->boxes.empty());  // no "Miss! File Open" for /dev/ttyS0
        QCOMPARE(tqz::read_preference(env.preferences_file(), "Interface"), std::optional<std::string>("1"));
    }
    auto again = env.make_application();
    QVERIFY(again->start());
    QCOMPARE(env.ui->first_link_questions, 0);
    QCOMPARE(again->link().interface_kind, 1);
}

void StartupTest::first_start_choice_of_a_serial_device()
{
    TestEnvironment env;
    auto app = env.make_application();
    env.ui->first_link_answers.push_back(FirstLinkChoice{false, "/dev/null-tqz-none"});
    QVERIFY(app->start());
    QCOMPARE(app->link().interface_kind, 0);
    QCOMPARE(app->link().com_port, 0);
    QCOMPARE(tqz::read_preference(env.preferences_file(), "com1_device"),
             std::optional<std::string>("/dev/null-tqz-none"));
    QCOMPARE(app->serial().device(), std::string("/dev/null-tqz-none"));  // tried at once
}

// The main window and each dialog open where they were left; the place is kept in the
// preferences, and a place on no screen is not taken.
void StartupTest::windows_open_where_they_were_left()
{
    TestEnvironment env;
    env.use_tcp();
    env.preference("pos_MainWindow", "140,120");
    auto app = env.start_application();
    QVERIFY(app);
    MainWindow* window = app->main_window();
    QCOMPARE(window->pos(), QPoint(140, 120));

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->move(210, 160);
            dialog->done(2);
        }
    });
    window->run_command(command::kAlarm);
    QCOMPARE(tqz::read_preference(env.preferences_file(), "pos_AlarmDialog"),
             std::optional<std::string>("210,160"));
    QPoint reopened;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            reopened = dialog->pos();
            dialog->done(2);
        }
    });
    window->run_command(command::kAlarm);
    QCOMPARE(reopened, QPoint(210, 160));

    // Moved and left open: kept a moment later, as a session that ends the program finds it.
    window->move(160, 135);
    QTRY_COMPARE(tqz::read_preference(env.preferences_file(), "pos_MainWindow"),
                 std::optional<std::string>("160,135"));
    window->move(150, 130);
    window->hide();
    QCOMPARE(tqz::read_preference(env.preferences_file(), "pos_MainWindow"),
             std::optional<std::string>("150,130"));
    QVERIFY(env.ui->boxes.empty());

    // A place far off every screen: the window manager places it.
    TestEnvironment off;
    off.use_tcp();
    off.preference("pos_MainWindow", "90000,90000");
    auto placed = off.start_application();
    QVERIFY(placed);
    QVERIFY(placed->main_window()->pos() != QPoint(90000, 90000));
    QCOMPARE(WindowPlacement::parse_place(QStringLiteral("x,1")), std::nullopt);
}

void StartupTest::preferences_are_read_after_the_defaults()
{
    TestEnvironment env;
    env.use_tcp(1);
    env.preference(std::string(tqz::kKeyPortNumber), "12345");
    env.preference(std::string(tqz::kKeyListCount), "1");
    env.preference(tqz::host_key(0, 0), "192");
    env.preference(tqz::host_key(0, 3), "10");
    env.preference(tqz::host_key(1, 0), "99");  // beyond list_count: not read
    env.preference(std::string(tqz::kKeySelectNumber), "0");
    auto app = env.start_application();
    QVERIFY(app);
    QCOMPARE(app->image().port_number, std::string("12345"));  // not the default "09004"
    QCOMPARE(app->link().interface_kind, 1);
    QCOMPARE(app->link().client_server, 1);
    QCOMPARE(app->link().list_count, 1);
    QCOMPARE(app->link().host_list[0], (tqz::Ipv4{192, 0, 0, 10}));
    QCOMPARE(app->link().host_list[1], (tqz::Ipv4{0, 0, 0, 0}));
    QCOMPARE(app->image().date_range, 0);
    QCOMPARE(app->image().data_present, 0);
    QVERIFY(app->link().clients[0].in_use);  // the reserved slot
    QVERIFY(!app->serial().is_open());
    QCOMPARE(app->main_window()->windowTitle(), QStringLiteral("TQZ-470N Server Program"));
    QVERIFY(app->main_window()->isVisible());
    QVERIFY(app->running());
    QCOMPARE(env.ui->boxes.size(), std::size_t{0});
    QCOMPARE(app->preferences_file(), env.preferences_file());
}

void StartupTest::exit_data()
{
    // choice: the answer to the unsaved-data question (0 保存, 1 保存しない, 2 キャンセル);
    // disconnect: the answer to the connected link's question (0 切断して終了, 1 キャンセル).
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("disconnect");
    QTest::addColumn<bool>("data_present");
    QTest::addColumn<bool>("have_file");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("save_as_name");
    QTest::addColumn<bool>("exits");
    QTest::addColumn<bool>("save_dialog");
    QTest::addColumn<bool>("file_written");
    QTest::newRow("nothing to save") << false << 0 << false << false << 0 << false << true << false << false;
    QTest::newRow("exit without saving")
        << false << 0 << true << false << 1 << false << true << false << false;
    QTest::newRow("save as, cancelled: stays")
        << false << 0 << true << false << 0 << false << false << true << false;
    QTest::newRow("save as, written") << false << 0 << true << false << 0 << true << true << true << true;
    QTest::newRow("save to the current file")
        << false << 0 << true << true << 0 << false << true << false << true;
    QTest::newRow("cancel: stays") << false << 0 << true << true << 2 << false << false << false << false;
    QTest::newRow("TCP/IP connected, cancel")
        << true << 1 << true << false << 1 << false << false << false << false;
    QTest::newRow("TCP/IP connected, disconnect")
        << true << 0 << false << false << 0 << false << true << false << false;
}

void StartupTest::exit()
{
    QFETCH(bool, connected);
    QFETCH(int, disconnect);
    QFETCH(bool, data_present);
    QFETCH(bool, have_file);
    QFETCH(int, choice);
    QFETCH(bool, save_as_name);
    QFETCH(bool, exits);
    QFETCH(bool, save_dialog);
    QFETCH(bool, file_written);

    TestEnvironment env;
    env.use_tcp();
    auto app = env.start_application();
    QVERIFY(app);
    const QString file = QString::fromStdString((env.dir() / "current.dat").string());
    if (have_file) {
        env.ui->file_answers.push_back(file);
        app->files().save_as();
        QVERIFY(QFile::remove(file));
        env.ui->clear();
        env.ui->file_dialogs.clear();
    }
    if (save_as_name)
        env.ui->file_answers.push_back(file);
    app->image().date_range = 6;
    app->image().data_present = data_present ? 1 : 0;
    app->link().tcp_connected = connected ? 1 : 0;
    if (connected)
        env.ui->choices.push_back(disconnect);
    env.ui->choices.push_back(choice);

    MainWindow* window = app->main_window();
    QSignalSpy exited(window, &MainWindow::exit_accepted);
    window->run_command(121);  // "ｱﾌﾟﾘｹｰｼｮﾝの終了"
    QCOMPARE(exited.count(), exits ? 1 : 0);
    QCOMPARE(app->running(), !exits);
    std::vector<std::string> questions;
    if (connected)
        questions.push_back("TCP/IPが接続されています。切断して終了しますか？");
    if (data_present && !(connected && disconnect != 0))
        questions.push_back("データが変更されています。終了する前に保存しますか？");
    QCOMPARE(env.ui->texts(), questions);
    for (const RecordedBox& question : env.ui->boxes) {
        QVERIFY(question.question);
        QCOMPARE(question.caption, std::string("TQZ-470NRV"));
    }
    if (connected) {
        QCOMPARE(env.ui->boxes.front().buttons, (std::vector<std::string>{"切断して終了", "キャンセル"}));
        QCOMPARE(app->link().tcp_connected, exits ? 0 : 1);
        QCOMPARE(window->isVisible(), !exits);
    }
    if (data_present && !connected)
        QCOMPARE(env.ui->boxes.back().buttons,
                 (std::vector<std::string>{"保存", "保存しない", "キャンセル"}));
    QCOMPARE(env.ui->file_dialogs.size(), std::size_t{save_dialog ? 1u : 0u});
    if (save_dialog)
        QCOMPARE(env.ui->file_dialogs.front().title, QStringLiteral("ファイルの保存"));
    QCOMPARE(QFile::exists(file), file_written);
    if (file_written) {
        tqz::ConfigImage read;
        QVERIFY(tqz::read_settings_file(read, file.toStdString()).ok);
        QCOMPARE(read.date_range, 6);
    }
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
