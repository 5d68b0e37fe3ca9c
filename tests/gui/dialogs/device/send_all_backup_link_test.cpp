// The send-all dialog's backup against the real simulator over loopback TCP: the backup is
// byte for byte what a read-all of the device writes and the send follows it; a read that
// stops or a folder that cannot be written sends nothing; "バックアップから戻す" sends the newest
// backup of the device's MAC address and no other's. And, without a device, the preferences
// of the backup: its default and that the dialog keeps them.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/model/backup_files.h"
#include "core/model/preferences.h"
#include "core/model/settings_compare.h"
#include "core/model/settings_file.h"
#include "dialog_fixture.h"
#include "event_wait.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "sim_client.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Drives SendAllDialog through its named child widgets while a simulator plays the device, then
// checks the outcome from several sides: the frames the simulator received, the files in the
// backup folder, the recorded message boxes and the program's image. rig() has to come first: it
// writes the device's starting settings to a file, starts the simulator on it and connects the
// program. prepare() then sets up a dialog without starting a run; the test clicks the button and
// waits. read_device() reads the device back into the same image the program sends from, so a test
// that still needs the sent settings copies them beforehand. The preferences test does without the
// simulator and uses a DialogFixture.
constexpr char kMac[] = "02-00-00-00-0B-01";
constexpr std::string_view kConfirm = "本機が自動切換えでない事を確認してください";

tqz::ConfigImage defaults()
{
    tqz::ConfigImage image;
    // reset_config_image() takes a link state as well as the image; this one is thrown away, since
    // just the settings matter here.
    tqz::LinkState unused;
    tqz::reset_config_image(image, unused);
    return image;
}

// What the device starts with: something in titles, schedules, alarm and display settings.
tqz::ConfigImage device_settings()
{
    // Titles are raw Shift_JIS bytes, with the readable text beside them. The values are set apart
    // from the defaults in several groups of settings, so a backup that dropped one of these
    // groups would not match the reference.
    tqz::ConfigImage image = defaults();
    image.page_title[0] = "\x91\xE6\x88\xEA\x89\xEF\x8B\x63\x8E\xBA";  // 第一会議室
    image.page_title[200] = "\x82\x60\x82\x61";                        // ＡＢ
    image.schedule_hour[4][7] = 13;
    image.schedule_minute[4][7] = 45;
    image.schedule_page[4][7] = 9;
    image.alarm_hold_time = "045";
    image.alarm_polarity = 1;
    image.date_range = 5;
    image.offset_top = 17;
    image.remote_mode = 2;
    return image;
}

// What the program sends: other values in the same places.
tqz::ConfigImage site_settings()
{
    // Fields that device_settings() changes and this leaves alone, such as alarm_polarity and
    // offset_top, stay at their defaults. A complete send therefore has to put those back on the
    // device too, not just write the four values below.
    tqz::ConfigImage image = defaults();
    image.page_title[0] = "\x93\xFC\x8C\xFB";  // 入口
    image.alarm_hold_time = "010";
    image.date_range = 2;
    image.offset_bottom = 80;
    return image;
}

std::vector<fs::path> files_in(const fs::path& folder)
{
    std::vector<fs::path> files;
    // With an error code, a folder that does not exist gives an empty list instead of an
    // exception; the tests rely on this to state that no backup was made.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path());
    // Directory iteration has no defined order, so the paths are sorted to make an index into the
    // result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// The order of the members matters: backups is initialised from dir, and dir, declared first, is
// destroyed last, after the client that works with files in it.
struct Rig {
    tqz::test::TempDir dir;
    SimClient client;
    fs::path backups = dir.file("backups");
};

// A simulator loaded with `device` (and `extra` options), the program connected to it, its
// backups in the rig's folder.
std::unique_ptr<Rig> rig(const tqz::ConfigImage& device, QStringList extra = {})
{
    // Failure is reported as a null pointer because QVERIFY cannot be used in a function that
    // returns a value; each caller checks the result with QVERIFY before using it.
    auto r = std::make_unique<Rig>();
    tqz::ConfigImage loaded = device;
    const fs::path file = r->dir.file("device.dat");
    if (!tqz::write_settings_file(loaded, file).ok)
        return nullptr;
    // Without this preference the dialog would fall back to the default backup folder under the
    // user's own data directory.
    r->client.env.preference(std::string(tqz::kKeyBackupFolder), r->backups.string());
    extra << QStringLiteral("--load") << QString::fromStdString(file.string());
    if (!r->client.start(extra)) {
        // The null result alone does not tell why the start failed, so the client's error goes to
        // the test log first.
        qWarning("%s", qPrintable(r->client.error));
        return nullptr;
    }
    return r;
}

// The read-all run of the program: the device's settings into the program's image.
bool read_device(SimClient& client)
{
    // Overwrites the program's image with what the device holds. The dialog hides itself at the
    // end of a complete read with result 2; one still open after 60 seconds, or closed with
    // another result, counts as a failure.
    ReadSettingsDialog dialog(client.app->dialogs());
    dialog.override_bulk_period(1);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QPushButton*>(QStringLiteral("read"))->click();
    return wait_until([&] { return !dialog.isVisible(); }, 60000) && dialog.result() == 2;
}

// The boxes so far, for a failure's message.
QByteArray boxes_of(const SimClient& client)
{
    QByteArray text;
    for (const std::string& box : client.env.ui->texts())
        text += QByteArray::fromStdString(box) + " | ";
    return text;
}

// Ticks the backup explicitly, so the tests do not depend on the stored preference. Call it before
// clicking a button, as the period and the options have to be in place when the run begins.
void prepare(SendAllDialog& dialog)
{
    dialog.override_bulk_period(1);
    dialog.show();
    dialog.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(true);
}

}  // namespace

// Qt Test runs the private slots in the order declared here. The slot ending in _data is not a
// test of its own: it supplies the rows for the slot of the same name without the suffix.
class SendAllBackupTest : public QObject {
    Q_OBJECT

private slots:
    // Dialogs here close themselves while they are the last visible window; without this, Qt would
    // then ask the application to quit in the middle of the tests.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void backup_is_the_devices_read_all_then_the_send_follows();
    void a_read_that_stops_sends_nothing_data();
    void a_read_that_stops_sends_nothing();
    void a_folder_that_cannot_be_written_sends_nothing();
    void a_send_that_stops_names_the_backup();
    void restore_sends_the_newest_backup_of_that_mac();
    void preferences_default_and_kept();
};

// Reads the device once through the ordinary read dialog for a reference, then sends with a backup
// and compares the two files. The device is read again at the end to prove that the send really
// followed the backup.
void SendAllBackupTest::backup_is_the_devices_read_all_then_the_send_follows()
{
    const auto r = rig(device_settings(), {QStringLiteral("--mac"), QString::fromLatin1(kMac)});
    QVERIFY(r);
    SimClient& c = r->client;
    // The reference: what the program's read-all of this device saves.
    QVERIFY(read_device(c));
    const fs::path reference = r->dir.file("reference.dat");
    QVERIFY(tqz::write_settings_file(c.app->image(), reference).ok);
    // The image now differs from the device. Had it kept the values just read, neither a send that
    // did nothing nor a backup that read into the program's image would be noticed.
    c.app->image() = site_settings();
    // Drops whatever the read recorded, so that the list checked further down holds the boxes of
    // the send alone.
    c.env.ui->clear();

    SendAllDialog dialog(c.app->dialogs());
    prepare(dialog);
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }, 60000));  // sent: closed itself
    QCOMPARE(dialog.result(), 2);

    const std::vector<fs::path> files = files_in(r->backups);
    // Checked before files[0] is used, which needs at least one entry.
    QCOMPARE(files.size(), std::size_t{1});
    const QString name = QString::fromStdString(files[0].filename().string());
    // The date and time in the name depend on when the test runs, so just their shape is checked:
    // eight digits, a hyphen and six digits, as in 02-00-00-00-0B-01-20260102-030405.dat.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^02-00-00-00-0B-01-\\d{8}-\\d{6}\\.dat$")).match(name).hasMatch(),
        qPrintable(name));
    QCOMPARE(tqz::test::read_bytes(files[0]), tqz::test::read_bytes(reference));
    // The mask keeps the nine permission bits and drops special ones such as set-group-ID. The
    // rest must equal 0700: full access for the owner and none for group or others.
    QCOMPARE(fs::status(r->backups).permissions() & fs::perms::all, fs::perms::owner_all);
    QVERIFY2(dialog.bulk_outcome().contains(QString::fromStdString(files[0].string())),
             qPrintable(dialog.bulk_outcome()));
    QCOMPARE(c.env.ui->texts(),
             std::vector<std::string>{std::string(kConfirm)});  // one question, no other box
    // The program's settings are what they were; the device holds them now.
    const tqz::ConfigImage sent = c.app->image();
    QVERIFY(tqz::compare_settings(sent, site_settings(), tqz::ComparedSettings::read_back).empty());
    // This replaces the image, which is why the sent settings were copied into a separate variable
    // above.
    QVERIFY(read_device(c));
    QVERIFY(tqz::compare_settings(sent, c.app->image(), tqz::ComparedSettings::read_back).empty());
}

void SendAllBackupTest::a_read_that_stops_sends_nothing_data()
{
    // Each row gives the simulator's options and the sentence the operator must see. The MAC
    // address request takes command 1, so title line n is read by command n + 1.
    QTest::addColumn<QStringList>("sim");
    QTest::addColumn<QString>("told");
    // Command 1 asks for the MAC address; 40 is the read of title line 39.
    QTest::newRow("error reply") << QStringList{"--fail-at", "40", "--fail-with", "E1"}
                                 << QStringLiteral(
                                        "バックアップの読み込みがステップ 40 (RCA039) で停止しました (E1)");
    QTest::newRow("silent device")
        << QStringList{"--silent"}
        << QStringLiteral("バックアップの読み込みがステップ 1 (REMA) で停止しました (Answer が､きません)");
}

void SendAllBackupTest::a_read_that_stops_sends_nothing()
{
    QFETCH(QStringList, sim);
    QFETCH(QString, told);
    const auto r = rig(device_settings(), sim);
    QVERIFY(r);
    SimClient& c = r->client;
    // These settings differ from the device's, so a partial read that ended up in the program's
    // image would show in the comparison at the end.
    c.app->image() = site_settings();
    SendAllDialog dialog(c.app->dialogs());
    prepare(dialog);
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QVERIFY2(c.env.ui->wait_for(told.toStdString() + "。\n何も送信していません。", 1, 20000), boxes_of(c));
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.bulk_running());
    // The same sentence is expected in three places: the message box, the summary label and the
    // outcome text.
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("summary"))->text().startsWith(told));
    QVERIFY2(dialog.bulk_outcome().contains(told), qPrintable(dialog.bulk_outcome()));
    // Holds for the error row as well, where 39 commands were answered before the stop: a partial
    // read leaves no file behind.
    QVERIFY(files_in(r->backups).empty());
    QTest::qWait(100);  // a send would have begun by now
    for (const QString& frame : c.sim->frames())
        QVERIFY2(frame.startsWith(QLatin1Char('R')), qPrintable(frame));  // reads only
    // The program's settings are as they were.
    QVERIFY(tqz::compare_settings(c.app->image(), site_settings(), tqz::ComparedSettings::read_back).empty());
}

void SendAllBackupTest::a_folder_that_cannot_be_written_sends_nothing()
{
    const auto r = rig(device_settings());
    QVERIFY(r);
    SimClient& c = r->client;
    // A regular file stands where a parent folder would be needed, so creating the folder fails
    // whatever rights the user running the test has.
    tqz::test::write_bytes(r->dir.file("file"), "x");
    const fs::path folder = r->dir.file("file") / "backups";
    // Replaces the folder set by rig(). It has to be written before the dialog is built, which
    // takes the folder from the preferences, as the field's text confirms.
    QVERIFY(tqz::write_preference(c.app->preferences_file(), tqz::kKeyBackupFolder, folder.string()).ok);
    SendAllDialog dialog(c.app->dialogs());
    prepare(dialog);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("backup_folder"))->text(),
             QString::fromStdString(folder.string()));
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    // Looked up without waiting: the folder is tried while the click is being handled, so the box
    // is already recorded when click() returns.
    const std::optional<RecordedBox> box = c.env.ui->find(
        "バックアップを保存できません: cannot make the folder " + folder.string());
    QVERIFY(box);
    QVERIFY2(box->text.ends_with("何も送信していません。"), box->text.c_str());
    QCOMPARE(c.env.ui->boxes.size(), std::size_t{1});  // told before anything was asked or read
    QTest::qWait(100);
    QCOMPARE(c.sim->frames(), QStringList{});
    QVERIFY(dialog.isVisible());
}

// The simulator counts commands over the whole connection, while the dialog counts the steps of
// the send from one: command 320 less the 307 of the backup is step 13, the number expected in the
// summary.
void SendAllBackupTest::a_send_that_stops_names_the_backup()
{
    // Commands 1..307 are the backup's reads, 320 the 13th title sent.
    const auto r = rig(device_settings(), {"--mac", kMac, "--fail-at", "320", "--fail-with", "E3"});
    QVERIFY(r);
    SimClient& c = r->client;
    c.app->image() = site_settings();
    SendAllDialog dialog(c.app->dialogs());
    prepare(dialog);
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    // Both conditions are needed. The frame count alone can be reached before the dialog has
    // handled the error reply, and an ended run alone would also fit one that stopped too early.
    QVERIFY(wait_until([&] { return c.sim->frames().size() >= 320 && !dialog.bulk_running(); }, 60000));
    const std::vector<fs::path> files = files_in(r->backups);
    QCOMPARE(files.size(), std::size_t{1});
    QVERIFY(dialog.isVisible());
    const QString summary = dialog.findChild<QLabel*>(QStringLiteral("summary"))->text();
    QVERIFY2(summary.startsWith(QStringLiteral("全項目の設定: ステップ 13 で停止")), qPrintable(summary));
    // The path stands in the same label as the stop, so an operator left with a half-written
    // device sees where its former settings are.
    QVERIFY2(summary.endsWith(QStringLiteral("バックアップ: ") + QString::fromStdString(files[0].string())),
             qPrintable(summary));
}

void SendAllBackupTest::restore_sends_the_newest_backup_of_that_mac()
{
    const auto r = rig(device_settings(), {QStringLiteral("--mac"), QString::fromLatin1(kMac)});
    QVERIFY(r);
    SimClient& c = r->client;
    const tqz::ConfigImage program = site_settings();
    c.app->image() = program;
    // Set to a known value so that the end of the test can show that a restore leaves this flag
    // alone too.
    c.app->image().data_present = 1;
    SendAllDialog dialog(c.app->dialogs());
    prepare(dialog);
    // Undoes the tick from prepare(), so the files counted at the end are just the ones this test
    // writes.
    dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(false);

    // No backup yet: said so, nothing sent.
    QPushButton* restore = dialog.findChild<QPushButton*>(QStringLiteral("restore_backup"));
    restore->click();
    QVERIFY2(
        c.env.ui->wait_for("02-00-00-00-0B-01 のバックアップが " + r->backups.string() + " にありません。"),
        boxes_of(c));
    // The device is asked for its MAC address before the folder is searched, and with no match
    // that stays the one command sent. The simulator lists line ends as escaped text, hence the
    // doubled backslashes.
    QCOMPARE(c.sim->frames(), QStringList{QStringLiteral("REMA\\r\\n")});

    // Three backups: the newest of this MAC address, an older one written later, another
    // device's newer one.
    fs::create_directories(r->backups);
    // Each of the three backups gets its own title in the same place, so the final read of the
    // device tells which one was sent.
    tqz::ConfigImage newest = defaults();
    newest.page_title[5] = "\x90\x56\x82\xB5\x82\xA2";  // 新しい
    newest.date_range = 4;
    tqz::ConfigImage older = defaults();
    older.page_title[5] = "\x8C\xC3\x82\xA2";  // 古い
    tqz::ConfigImage other = defaults();
    other.page_title[5] = "\x91\xBC";  // 他
    // The files are set up so that a wrong rule picks a wrong one: the latest date in a name is
    // 20270101, but under another MAC address, and the last one written is 20251231. Matching the
    // address first and then taking the latest date in the name leaves 20260102-030405.
    const fs::path newest_file = r->backups / "02-00-00-00-0B-01-20260102-030405.dat";
    QVERIFY(tqz::write_settings_file(newest, newest_file).ok);
    QVERIFY(tqz::write_settings_file(other, r->backups / "02-00-00-00-0B-02-20270101-000000.dat").ok);
    QVERIFY(tqz::write_settings_file(older, r->backups / "02-00-00-00-0B-01-20251231-235959.dat").ok);
    // Removes the box about the missing backup; the count below expects just the two questions of
    // the second click.
    c.env.ui->clear();
    restore->click();
    QVERIFY(wait_until([&] { return !dialog.isVisible(); }, 60000));
    QCOMPARE(dialog.result(), 2);
    const std::vector<std::string> asked = c.env.ui->texts();
    QCOMPARE(asked.size(), std::size_t{2});
    // The time shown comes from the file's name, 20260102-030405 becoming 2026/01/02 03:04:05, not
    // from when the file was written, which is during this test.
    QCOMPARE(asked[0], "02-00-00-00-0B-01 の最新のバックアップ\n" + newest_file.string() +
                           "\n(2026/01/02 03:04:05 のもの) を機器に送信しますか？");
    QCOMPARE(asked[1], std::string(kConfirm));
    QVERIFY2(dialog.bulk_outcome().contains(QString::fromStdString(newest_file.string())),
             qPrintable(dialog.bulk_outcome()));
    // The program's settings stayed; the device holds the newest backup.
    QVERIFY(tqz::compare_settings(c.app->image(), program, tqz::ComparedSettings::read_back).empty());
    QCOMPARE(c.app->image().data_present, 1);
    QCOMPARE(files_in(r->backups).size(), std::size_t{3});  // a restore makes no backup
    // Comes after the checks of the program's image, because it overwrites that image.
    QVERIFY(read_device(c));
    QVERIFY(tqz::compare_settings(newest, c.app->image(), tqz::ComparedSettings::read_back).empty());
}

void SendAllBackupTest::preferences_default_and_kept()
{
    tqz::test::TempDir data;
    // Kept for the end, since the test changes the variable for the whole process.
    const QByteArray old_data = qgetenv("XDG_DATA_HOME");
    struct Case {
        QByteArray xdg;
        fs::path folder;
    };
    const fs::path home = qEnvironmentVariable("HOME").toStdString();
    // An absolute XDG_DATA_HOME is used as the base; an unset one and a relative one both lead to
    // .local/share in the home folder.
    const std::vector<Case> cases{
        {QByteArray::fromStdString(data.path().string()), data.path() / "tqz470nrv" / "backups"},
        {QByteArray(), home / ".local" / "share" / "tqz470nrv" / "backups"},
        {QByteArray("relative"), home / ".local" / "share" / "tqz470nrv" / "backups"},
    };
    for (const Case& c : cases) {
        // An empty value in a case stands for a variable that is not set at all.
        if (c.xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.xdg);
        DialogFixture f;
        fs::remove(f.preferences_file());  // a first start: no preferences at all
        SendAllDialog dialog(f.context);
        QVERIFY(dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->isChecked());
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("backup_folder"))->text(),
                 QString::fromStdString(c.folder.string()));
    }
    // The loop left the variable at its last, relative value. An absolute one makes the default
    // folder predictable for the emptied field further down.
    qputenv("XDG_DATA_HOME", data.path().string().c_str());

    // Both kept in the preferences file: the next dialog shows them.
    DialogFixture f;
    fs::remove(f.preferences_file());
    {
        SendAllDialog dialog(f.context);
        // The signal is emitted by hand because nobody types here. Leaving the field unchanged
        // must not store the default path as if the operator had chosen it.
        emit dialog.findChild<QLineEdit*>(QStringLiteral("backup_folder"))->editingFinished();
        QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::kKeyBackupFolder),
                 std::nullopt);  // still the default
        dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(false);
        // The answer is queued before the click, as the click opens the folder dialog and takes it
        // at once.
        f.ui.file_answers.push_back(QStringLiteral("/srv/site backups"));
        dialog.findChild<QPushButton*>(QStringLiteral("choose_backup_folder"))->click();
        QCOMPARE(f.ui.file_dialogs.size(), std::size_t{1});
        QCOMPARE(f.ui.file_dialogs[0].title, QStringLiteral("バックアップの保存先"));
    }
    QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::kKeyBackupBeforeSend), std::string("0"));
    QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::kKeyBackupFolder),
             std::string("/srv/site backups"));
    {
        SendAllDialog dialog(f.context);
        QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->isChecked());
        QLineEdit* field = dialog.findChild<QLineEdit*>(QStringLiteral("backup_folder"));
        QCOMPARE(field->text(), QStringLiteral("/srv/site backups"));
        // A folder typed in is kept; an emptied field goes back to the default folder.
        field->setText(QStringLiteral("/srv/other"));
        // setText() does not emit editingFinished, so the signal is sent explicitly to make the
        // dialog store the text.
        emit field->editingFinished();
        QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::kKeyBackupFolder),
                 std::string("/srv/other"));
        field->setText(QString());
        emit field->editingFinished();
        QCOMPARE(field->text(), QString::fromStdString((data.path() / "tqz470nrv" / "backups").string()));
        dialog.findChild<QCheckBox*>(QStringLiteral("backup"))->setChecked(true);
    }
    QCOMPARE(tqz::read_preference(f.preferences_file(), tqz::kKeyBackupBeforeSend), std::string("1"));
    QCOMPARE(f.ui.boxes.size(), std::size_t{0});
    // A null array means the variable was not set, which differs from set but empty, so it is
    // removed again rather than put back as an empty string.
    if (old_data.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old_data);
}

// Q_OBJECT is used in a source file here, so the moc output has to be included after the class for
// the test to link.
QTEST_MAIN(SendAllBackupTest)
#include "send_all_backup_link_test.moc"
