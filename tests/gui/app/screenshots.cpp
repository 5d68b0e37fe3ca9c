// Grabs the main window and a few dialogs into PNG files in DIR: main-window.png,
// date-time-dialog.png, serial-port-dialog.png, tcp-client-dialog.png, glyph-list.png,
// glyph-editor.png, title-dialog.png, and, against the simulator, compare-dialog.png (the
// comparison with a device) and trace-window.png (the communication log of that run), and, on
// the fake link, fleet-dialog.png (every device of the server role compared). Run it
// under Xvfb (xvfb-run -a gui_screenshots docs) so that the pictures show the real platform
// with the program's font.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

#include "gui/app/app_font.h"
#include "gui/app/file_commands.h"
#include "gui/app/main_window.h"
#include "gui/app/qt_translation.h"
#include "device_answers.h"
#include "dialog_fixture.h"
#include "gui/dialogs/device/date_time_dialog.h"
#include "gui/dialogs/device/fleet_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/glyphs/glyph_editor_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "gui/link/serial_port_dialog.h"
#include "gui/link/tcp_client_dialog.h"
#include "core/model/preferences.h"
#include "test_environment.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include "gui/app/command_ids.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "gui/link/trace_window.h"
#include <QListWidget>
#include "core/model/settings_file.h"
#include "sim_runner.h"

namespace {

bool grab(QWidget& widget, const QString& file);

// "全機器と比較" of the server role on the fake link: three devices, one holding other settings,
// one whose read stops; the details of the one that differs below the table.
bool fleet_dialog(const QString& out)
{
    DialogFixture f;
    f.use_tcp();
    f.link.client_server = 1;
    f.link.select_number = 1;
    for (const int slot : {1, 2, 3}) {
        f.link.clients[static_cast<std::size_t>(slot)].in_use = true;
        f.link.clients[static_cast<std::size_t>(slot)].address = "192.168.0." + std::to_string(10 + slot);
    }
    tqz::LinkState unused;
    tqz::reset_config_image(f.image, unused);
    tqz::ConfigImage other = f.image;
    other.page_title[0] = "\x92\xA9\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58";  // 朝のニュース
    other.alarm_polarity = 1;
    other.power_on_page = 7;
    append_read_all_answers(f.image, f.io.tcp_replies);
    append_read_all_answers(other, f.io.tcp_replies);
    std::deque<std::optional<std::string>> stopping;
    append_read_all_answers(f.image, stopping);
    stopping[4] = "E3\r\n";
    stopping.resize(5);
    f.io.tcp_replies.insert(f.io.tcp_replies.end(), stopping.begin(), stopping.end());
    FleetDialog fleet(f.context);
    fleet.override_bulk_period(1);
    fleet.show();
    fleet.findChild<QPushButton*>(QStringLiteral("compare_all"))->click();
    for (int wait = 0; wait < 400 && (fleet.bulk_running() || fleet.results()->rowCount() < 3); ++wait)
        QTest::qWait(50);
    if (fleet.results()->rowCount() < 3)
        return false;
    fleet.results()->selectRow(1);
    fleet.show_device(1);
    fleet.resize(680, 460);
    return grab(fleet, out + QStringLiteral("/fleet-dialog.png"));
}

bool grab(QWidget& widget, const QString& file)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return false;
    QTest::qWait(300);
    return widget.grab().save(file);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication qt(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    apply_application_font();
    install_qt_translation(qt);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    TestEnvironment env;
    env.use_tcp(0);
    const int hosts[3][4] = {{192, 168, 1, 10}, {192, 168, 1, 11}, {10, 0, 0, 2}};
    env.preference(std::string(tqz::kKeyListCount), "3");
    for (int entry = 0; entry < 3; ++entry) {
        for (int byte = 0; byte < 4; ++byte)
            env.preference(tqz::host_key(entry, byte), std::to_string(hosts[entry][byte]));
    }
    env.preference(std::string(tqz::kKeySelectNumber), "1");
    auto app = env.start_application();
    if (!app)
        return 1;

    // A settings file open, with changes not saved yet.
    env.ui->file_answers.push_back(QString::fromStdString((env.dir() / "studio-a.dat").string()));
    app->files().save_as();
    app->image().data_present = 1;
    MainWindow* window = app->main_window();
    window->tick();
    if (!grab(*window, out + QStringLiteral("/main-window.png")))
        return 1;

    DateTimeDialog date_time(app->dialogs(), window, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 58)));
    if (!grab(date_time, out + QStringLiteral("/date-time-dialog.png")))
        return 1;
    date_time.hide();

    SerialPortDialog serial(app->dialogs(), window);
    if (!grab(serial, out + QStringLiteral("/serial-port-dialog.png")))
        return 1;
    serial.hide();

    TcpClientDialog client(app->dialogs(), window);
    if (!grab(client, out + QStringLiteral("/tcp-client-dialog.png")))
        return 1;
    client.hide();

    // A few glyphs to show: a diagonal stroke in every registration of the medium size.
    for (int index = 0; index < tqz::glyph_geometry(tqz::GlyphSize::medium).registrations; ++index) {
        for (int pixel = 1; pixel < 31; ++pixel)
            tqz::set_glyph_pixel(tqz::glyph_slot(app->image(), tqz::GlyphSize::medium, index),
                                 tqz::GlyphSize::medium, pixel, (pixel + index) % 30 + 1, true);
    }
    {
        GlyphListDialog list(app->dialogs(), tqz::GlyphSize::medium, window);
        if (!grab(list, out + QStringLiteral("/glyph-list.png")))
            return 1;
        GlyphEditorDialog editor(app->dialogs(), tqz::GlyphSize::medium, &list);
        if (!grab(editor, out + QStringLiteral("/glyph-editor.png")))
            return 1;
    }

    // Two titles, one with a glyph the device inserted (its first block shows as a space).
    app->image().page_title[0] = "\x83\x5E\x83\x43\x83\x67\x83\x8B\x82\x50";  // タイトル１
    app->image().page_title[1] = std::string("\x93\xFA\x96\x7B\x11\x05\x8E\x9A\x96\x8B", 10);
    TitleDialog titles(app->dialogs(), window);
    if (!grab(titles, out + QStringLiteral("/title-dialog.png")))
        return 1;
    titles.hide();

    // "機器と比較" against a simulated device that holds other settings than the program: a
    // few titles, a schedule entry, the alarm polarity; then the log of that run.
    tqz::ConfigImage device;
    tqz::LinkState unused;
    tqz::reset_config_image(device, unused);
    device.page_title[0] = "\x92\xA9\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58";  // 朝のニュース
    device.page_title[1] = "\x89\xEF\x8B\x63\x8E\xBA\x82\x60";                  // 会議室Ａ
    device.schedule_hour[4][2] = 8;
    device.schedule_minute[4][2] = 30;
    device.schedule_page[4][2] = 2;
    device.alarm_polarity = 1;
    const std::filesystem::path loaded = env.dir() / "device.dat";
    if (!tqz::write_settings_file(device, loaded).ok)
        return 1;
    SimRunner sim({QStringLiteral("--tcp-listen"), QStringLiteral("0"), QStringLiteral("--load"),
                   QString::fromStdString(loaded.string())},
                  QString::fromStdString(env.dir().string()));
    const quint16 port = sim.wait_for_port();
    if (port == 0)
        return 1;
    tqz::LinkState& link = app->link();  // the simulator as a fourth host
    link.host_list[3] = {127, 0, 0, 1};
    link.list_count = 4;
    link.select_number = 3;
    app->image().port_number = std::to_string(port);
    {
        TcpClientDialog connect(app->dialogs(), window);
        connect.show();
        connect.findChild<QPushButton*>(QStringLiteral("connect"))->click();
        if (!env.ui->wait_for("Socket 接続 OK"))
            return 1;
        connect.done(1);
    }
    app->image().page_title[0] = "\x96\xE9\x82\xCC\x83\x6A\x83\x85\x81\x5B\x83\x58";  // 夜のニュース
    app->image().page_title[1] = "\x89\xEF\x8B\x63\x8E\xBA\x82\x61";                  // 会議室Ｂ
    CompareDialog compare(app->dialogs(), window);
    compare.show();
    compare.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);
    compare.findChild<QPushButton*>(QStringLiteral("compare"))->click();
    for (int wait = 0; wait < 200 && compare.bulk_running(); ++wait)
        QTest::qWait(50);
    if (compare.bulk_running() || compare.table()->rowCount() == 0)
        return 1;
    compare.resize(760, 360);
    if (!grab(compare, out + QStringLiteral("/compare-dialog.png")))
        return 1;
    compare.done(2);

    window->run_command(command::kTrace);
    TraceWindow* trace = window->trace_window();
    if (!trace)
        return 1;
    trace->resize(980, 360);
    trace->view()->verticalScrollBar()->setValue(0);
    if (!grab(*trace, out + QStringLiteral("/trace-window.png")))
        return 1;
    return fleet_dialog(out) ? 0 : 1;
}
