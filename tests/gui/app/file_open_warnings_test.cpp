// What File > Open says about a file it took with a warning.
#include <QTest>

#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "core/model/settings_file.h"
#include "test_environment.h"

class FileOpenWarningsTest : public QObject {
    Q_OBJECT

private slots:
    void values_out_of_range_are_shown_as_sent_after_one_warning();
};

// A hand-edited file with an hour of 150 and a date range of 9: one warning names both
// lines, and the program then holds what a send gives the device.
void FileOpenWarningsTest::values_out_of_range_are_shown_as_sent_after_one_warning()
{
    TestEnvironment env;
    env.use_tcp();
    const std::unique_ptr<Application> app = env.start_application();
    QVERIFY(app);
    tqz::ConfigImage image;
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    image.schedule_hour[0][0] = 150;
    image.date_range = 9;
    const std::filesystem::path file = env.dir() / "edited.dat";
    QVERIFY(tqz::write_settings_file(image, file).ok);

    RecordingUserInterface& ui = *env.ui;
    ui.file_answers.push_back(QString::fromStdString(file.string()));
    app->main_window()->run_command(command::kFileOpen);
    QCOMPARE(ui.boxes.size(), std::size_t{1});
    QCOMPARE(ui.boxes[0].icon, tqz::BoxIcon::warning);
    QVERIFY2(ui.boxes[0].text.find("(lines 1796, 1798)") != std::string::npos, ui.boxes[0].text.c_str());
    QVERIFY(ui.boxes[0].text.find(file.string()) != std::string::npos);
    QCOMPARE(app->image().schedule_hour[0][0], 99);
    QCOMPARE(app->image().date_range, 7);
    QCOMPARE(app->files().current_file(), file);
}

QTEST_MAIN(FileOpenWarningsTest)
#include "file_open_warnings_test.moc"
