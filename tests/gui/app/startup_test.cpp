// Start-up and exit: the single-copy rule (in this process and against a running copy of
// the real program, and a lock left by a killed copy), the order of defaults and
// preferences, and the exit path with its refusal and its unsaved-data question.
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "app/main_window.h"
#include "model/preferences.h"
#include "model/settings_file.h"
#include "app/single_instance.h"
#include "test_environment.h"

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void second_copy_is_refused();
    void running_program_refuses_and_its_stale_lock_is_taken();
    void preferences_are_read_after_the_defaults();
    void exit_data();
    void exit();
};

void StartupTest::second_copy_is_refused()
{
    TestEnvironment env;
    env.use_tcp();
    auto first = env.start_application();
    QVERIFY(first);
    RecordingUserInterface* first_ui = env.ui;

    auto second = env.make_application();
    QVERIFY(!second->start());
    QCOMPARE(second->main_window(), nullptr);
    QCOMPARE(env.ui->boxes.size(), std::size_t{1});
    const RecordedBox& box = env.ui->boxes.front();
    QCOMPARE(box.caption, std::string("TQZ-470NRV"));
    QCOMPARE(box.text, std::string("２重に起動はできません"));
    QCOMPARE(box.icon, tqz::BoxIcon::none);
    QVERIFY(!box.beep);
    QVERIFY(first_ui->boxes.empty());
    QVERIFY(first->main_window()->isVisible());  // the first copy is left alone

    // Once the first copy has ended, a new one starts.
    first.reset();
    second.reset();
    QVERIFY(env.start_application());
}

void StartupTest::running_program_refuses_and_its_stale_lock_is_taken()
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

    auto refused = env.make_application();
    QVERIFY(!refused->start());
    QCOMPARE(env.ui->texts(), std::vector<std::string>{"２重に起動はできません"});
    QCOMPARE(program.state(), QProcess::Running);

    // A crash leaves the lock file behind; it must not block the next start.
    program.kill();
    QVERIFY(program.waitForFinished(10000));
    QVERIFY(QFile::exists(lock));
    auto next = env.make_application();
    QVERIFY(next->start());
    QVERIFY(env.ui->boxes.empty());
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
