// "ﾌｧｲﾙ" > "エクスポート…" and "インポート…": the program's settings as YAML and back, through
// the user interface's file dialogs, offscreen.
#include <QFile>
#include <QTest>

#include "gui/app/application.h"
#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "core/model/settings_file.h"
#include "core/model/settings_yaml.h"
#include "test_environment.h"

// Runs the export and import commands of a real main window and checks their dialogs, message
// boxes and effect on the settings. The tests queue file names and answers in the recording user
// interface before each command, then read back what it recorded. Settings are compared as the
// bytes of the settings file form, so one comparison covers every field that form holds. init()
// builds a new environment and application for each test, so neither queued answers nor changed
// settings carry over.
class SettingsTextMenuTest : public QObject {
    Q_OBJECT

private slots:
    // Each test destroys its main window while the one QApplication lives on; closing the last
    // window must not make it quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void export_then_import_gives_the_settings_back();
    void a_refused_file_changes_nothing_and_names_its_errors();

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Application> app_;
    MainWindow* window_ = nullptr;
};

void SettingsTextMenuTest::init()
{
    env_ = std::make_unique<TestEnvironment>();
    env_->use_tcp();
    app_ = env_->start_application();
    QVERIFY(app_);
    window_ = app_->main_window();
}

void SettingsTextMenuTest::cleanup()
{
    // The application goes first, since it was started from the environment and uses its user
    // interface.
    app_.reset();
    env_.reset();
}

void SettingsTextMenuTest::export_then_import_gives_the_settings_back()
{
    RecordingUserInterface& ui = *env_->ui;
    tqz::ConfigImage& image = app_->image();
    image.page_mode = 1;
    image.page_title[0] = std::string("\x91\xE6\x10\x20", 4);  // 第 and a device glyph
    image.alarm_polarity = 1;
    image.char_colour[5] = 3;
    image.eth_ip_address = {192, 168, 0, 9};  // not a setting of the file: left alone
    // The reference is taken before the export, while the image still holds the values set above.
    const std::string saved = tqz::settings_file_bytes(image);
    const QString base = QString::fromStdString((env_->dir() / "site").string());

    ui.file_answers.push_back(base);
    window_->run_command(command::kFileExport);
    QCOMPARE(ui.file_dialogs.back().title, QStringLiteral("エクスポート"));
    QCOMPARE(ui.file_dialogs.back().filters, QStringLiteral("YAML(*.yaml *.yml);;すべて(*.*)"));
    QVERIFY(ui.file_dialogs.back().save);
    QVERIFY(QFile::exists(base + QStringLiteral(".yaml")));  // ".yaml" added
    QVERIFY(ui.boxes.empty());

    // Two exported fields are altered so that only a working import can bring back the saved
    // bytes; data_present = 1 brings up the question about unsaved data.
    image.alarm_polarity = 0;
    image.page_title[0].clear();
    image.data_present = 1;
    ui.answers.push_back(false);  // do not discard the unsaved data: nothing happens
    window_->run_command(command::kFileImport);
    QCOMPARE(ui.texts().back(), std::string("データを保存せずにインポートしますか？"));
    QCOMPARE(image.alarm_polarity, 0);

    // No answer is queued for the repeated question, and the import goes ahead.
    ui.file_answers.push_back(base + QStringLiteral(".yaml"));
    window_->run_command(command::kFileImport);
    QCOMPARE(ui.file_dialogs.back().title, QStringLiteral("インポート"));
    QVERIFY(!ui.file_dialogs.back().save);
    QCOMPARE(tqz::settings_file_bytes(image), saved);
    QCOMPARE(image.eth_ip_address, (tqz::Ipv4{192, 168, 0, 9}));
    QCOMPARE(image.data_present, 1);
    QCOMPARE(ui.boxes.size(), std::size_t{2});  // the two questions only
    QVERIFY(ui.boxes.back().question);
}

void SettingsTextMenuTest::a_refused_file_changes_nothing_and_names_its_errors()
{
    RecordingUserInterface& ui = *env_->ui;
    tqz::ConfigImage& image = app_->image();
    const QString file = QString::fromStdString((env_->dir() / "bad.yaml").string());
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Two errors on separate lines: 105 is one above the limit of 104, and the key is unknown.
    // Both must appear in one box, so checking may not stop at the first.
    out.write("その他:\n  上表示オフセット: 105\n  typo: 1\n");
    out.close();
    const std::string before = tqz::settings_file_bytes(image);
    ui.file_answers.push_back(file);
    window_->run_command(command::kFileImport);
    QCOMPARE(tqz::settings_file_bytes(image), before);
    QCOMPARE(ui.boxes.size(), std::size_t{1});
    QCOMPARE(ui.boxes.back().text,
             std::string("bad.yaml は読み込めません。何も変更していません。\n\n"
                         "bad.yaml:2: その他 上表示オフセット: \"105\" is not a whole number "
                         "0..104\nbad.yaml:3: その他 typo: unknown key"));

    // A partial file: what it leaves out is a default, said once.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write("アラームの設定:\n  入力極性: Break\n");
    out.close();
    ui.file_answers.push_back(file);
    window_->run_command(command::kFileImport);
    QCOMPARE(image.alarm_polarity, 1);
    // The number counts the items this one-entry file leaves out, so it changes when the YAML form
    // gains or loses a setting.
    QCOMPARE(ui.boxes.back().text, std::string("bad.yaml にない 4052 項目は初期値のままです。"));
}

QTEST_MAIN(SettingsTextMenuTest)
#include "settings_text_menu_test.moc"
