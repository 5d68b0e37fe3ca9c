// The glyph dialogs end to end against the real simulator, over loopback TCP (client role)
// and over a pseudo-terminal: a glyph drawn with the mouse, registered and read back (by
// number and by sample character); the medium size registered and read whole; a silent
// device; an error reply in a run; replies of a slow device after the editor moved on.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "glyph_gui.h"
#include "gui/glyphs/glyph_editor_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "core/glyphs/glyph_transfer.h"
#include "gui/glyphs/pixel_view.h"
#include "core/link/command_link.h"
#include "gui/link/tcp_client_dialog.h"
#include "core/model/preferences.h"
#include "sim_runner.h"
#include "test_environment.h"

using tqz::GlyphSize;
using namespace glyph_gui;

namespace {

std::string slot_text(const tqz::ConfigImage& image, GlyphSize size, int index)
{
    const std::span<const char> slot = tqz::glyph_slot(image, size, index);
    return std::string(slot.begin(), slot.end());
}

QPushButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

struct Rig {
    TestEnvironment env;
    std::unique_ptr<SimRunner> sim;
    std::unique_ptr<Application> app;
    bool tcp = false;

    // The box an acknowledged single command ends with.
    std::string success() const { return tcp ? "Socket ＯＫ" : "Success"; }
};

// The simulator and a started program linked to it: "tcp" (client role, connected) or "pty".
std::unique_ptr<Rig> rig(const QString& link, QStringList sim_arguments = {})
{
    auto r = std::make_unique<Rig>();
    r->tcp = link == QLatin1String("tcp");
    const QString dir = QString::fromStdString(r->env.dir().string());
    if (r->tcp) {
        sim_arguments << QStringLiteral("--tcp-listen") << QStringLiteral("0");
        r->sim = std::make_unique<SimRunner>(sim_arguments, dir);
        const quint16 port = r->sim->wait_for_port();
        if (port == 0)
            return nullptr;
        r->env.use_loopback_client(port);
        r->app = r->env.start_application();
        if (!r->app)
            return nullptr;
        TcpClientDialog connect(r->app->dialogs());
        connect.show();
        button(&connect, "connect")->click();
        if (!r->env.ui->wait_for("Socket 接続 OK"))
            return nullptr;
        connect.done(1);
    } else {
        const QString pty = QString::fromStdString((r->env.dir() / "com1").string());
        sim_arguments << QStringLiteral("--pty") << pty;
        r->sim = std::make_unique<SimRunner>(sim_arguments, dir);
        if (r->sim->wait_for_line(QStringLiteral("pty ")).isEmpty())
            return nullptr;
        r->env.use_serial(pty.toStdString(), 0);
        r->app = r->env.start_application();
        if (!r->app)
            return nullptr;
    }
    r->env.ui->clear();
    return r;
}

void links()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << QStringLiteral("tcp");
    QTest::newRow("pty") << QStringLiteral("pty");
}

// Each link, with the runs paced by the period and with "高速".
void links_paced_or_fast()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("fast");
    QTest::newRow("tcp") << QStringLiteral("tcp") << false;
    QTest::newRow("pty") << QStringLiteral("pty") << false;
    QTest::newRow("tcp fast") << QStringLiteral("tcp") << true;
    QTest::newRow("pty fast") << QStringLiteral("pty") << true;
}

}  // namespace

class GlyphLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void drawn_glyph_is_registered_and_read_back_data() { links(); }
    void drawn_glyph_is_registered_and_read_back();
    void medium_size_registered_and_read_whole_data() { links(); }
    void medium_size_registered_and_read_whole();
    void silent_device_frees_the_read_for_another_try_data() { links(); }
    void silent_device_frees_the_read_for_another_try();
    void register_all_stops_at_an_error_reply_data() { links_paced_or_fast(); }
    void register_all_stops_at_an_error_reply();
    void fast_runs_register_and_read_the_large_size_data() { links(); }
    void fast_runs_register_and_read_the_large_size();
    void reply_lands_only_where_it_was_asked_for_data() { links(); }
    void reply_lands_only_where_it_was_asked_for();
};

void GlyphLinkTest::drawn_glyph_is_registered_and_read_back()
{
    QFETCH(QString, link);
    auto r = rig(link);
    QVERIFY(r);
    tqz::ConfigImage& image = r->app->image();
    GlyphListDialog list(r->app->dialogs(), GlyphSize::medium);
    list.show();

    std::string drawn;
    {
        ModalWatch watch(&list, [&](QDialog* dialog) {
            auto* editor = qobject_cast<GlyphEditorDialog*>(dialog);
            QVERIFY(editor);
            stroke(editor->grid(), Qt::LeftButton, pixel_centre(GlyphSize::medium, 3, 2),
                   {pixel_centre(GlyphSize::medium, 4, 3), pixel_centre(GlyphSize::medium, 5, 4),
                    pixel_centre(GlyphSize::medium, 6, 5), pixel_centre(GlyphSize::medium, 20, 30)});
            stroke(editor->grid(), Qt::RightButton, pixel_centre(GlyphSize::medium, 5, 4), {});
            drawn = slot_text(image, GlyphSize::medium, 4);
            button(editor, "register")->click();
            QVERIFY(r->env.ui->wait_for(r->success()));
        });
        list.open_editor(4);
        QVERIFY(watch.fired());
    }
    QCOMPARE(std::count(drawn.begin(), drawn.end(), '0'), std::ptrdiff_t{256 - 4});
    QVERIFY(r->sim->wait_for_frames(1));
    QCOMPARE(r->sim->last_frame(), QString::fromStdString("GRM005" + drawn + "\\r\\n"));

    // Read back into a cleared store (the drawn glyph is unsaved: New asks first).
    button(&list, "clear")->click();
    QVERIFY(r->env.ui->find("データを保存せずに新規作成しますか？"));
    QCOMPARE(slot_text(image, GlyphSize::medium, 4), std::string(256, '0'));
    QCOMPARE(list.cell(4)->picture().at(4, 6), tqz::kBlack);
    {
        ModalWatch watch(&list, [&](QDialog* dialog) {
            auto* editor = qobject_cast<GlyphEditorDialog*>(dialog);
            button(editor, "read_number")->click();
            QVERIFY(QTest::qWaitFor([&] { return slot_text(image, GlyphSize::medium, 4) == drawn; }, 5000));
            // The grid shows the glyph that came: pixel (3, 2) lit, (5, 4) erased.
            const QPoint lit = pixel_centre(GlyphSize::medium, 3, 2);
            const QPoint erased = pixel_centre(GlyphSize::medium, 5, 4);
            QCOMPARE(editor->grid()->picture().at(lit.x(), lit.y()), tqz::kWhite);
            QCOMPARE(editor->grid()->picture().at(erased.x(), erased.y()), tqz::kBlue);
        });
        list.open_editor(4);
        QVERIFY(watch.fired());
    }
    QCOMPARE(r->sim->last_frame(), QStringLiteral("RFBMMA369\\r\\n"));
    QCOMPARE(list.cell(4)->picture().at(4, 6), tqz::kWhite);  // the list shows it too

    // A sample character's bitmap becomes the registration's glyph (the simulator has no
    // font: an empty one).
    {
        ModalWatch watch(&list, [&](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("sample"))->setText(QStringLiteral("Ａ"));
            button(dialog, "read_sample")->click();
            QVERIFY(QTest::qWaitFor(
                [&] { return slot_text(image, GlyphSize::medium, 4) == std::string(256, '0'); }, 5000));
        });
        list.open_editor(4);
        QVERIFY(watch.fired());
    }
    QCOMPARE(r->sim->last_frame(), QStringLiteral("RFBMM2341\\r\\n"));
    QCOMPARE(r->env.ui->find("Reply Error"), std::nullopt);
}

// Register all and read all of the medium size with short periods; a double-click during the
// read run opens nothing and makes the run skip nothing.
void GlyphLinkTest::medium_size_registered_and_read_whole()
{
    QFETCH(QString, link);
    auto r = rig(link);
    QVERIFY(r);
    tqz::ConfigImage& image = r->app->image();
    std::vector<std::string> pattern;
    for (int index = 0; index < 160; ++index) {
        std::string digits(256, '0');
        for (std::size_t i = 0; i < digits.size(); ++i)
            digits[i] = tqz::glyph_digit_char(
                static_cast<int>((i * 5 + static_cast<std::size_t>(index)) % 16));
        std::copy(digits.begin(), digits.end(), tqz::glyph_slot(image, GlyphSize::medium, index).begin());
        pattern.push_back(digits);
    }
    GlyphListDialog list(r->app->dialogs(), GlyphSize::medium);
    list.set_run_periods(15, 5);
    list.show();

    button(&list, "register_all")->click();
    QVERIFY(list.glyph_run_active());
    QVERIFY(QTest::qWaitFor([&] { return !list.glyph_run_active(); }, 30000));
    QVERIFY(r->sim->wait_for_frames(160));
    QCOMPARE(r->sim->frames().size(), 160);
    QCOMPARE(r->sim->frames().back(), QString::fromStdString("GRM160" + pattern[159] + "\\r\\n"));
    QCOMPARE(list.progress_bar()->value(), 0);
    QCOMPARE(list.percent_box()->text(), QStringLiteral("   "));

    r->env.ui->answers = {true};  // New: the glyphs are in no file
    button(&list, "clear")->click();
    QCOMPARE(slot_text(image, GlyphSize::medium, 100), std::string(256, '0'));
    button(&list, "read_all")->click();
    QVERIFY(QTest::qWaitFor([&] { return image.glyph_index >= 20; }, 10000));
    {
        ModalWatch watch(&list, [](QDialog*) {});
        QTest::mouseDClick(list.cell(9), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(20);
        QVERIFY(!watch.fired());
    }
    QVERIFY(QTest::qWaitFor([&] { return !list.glyph_run_active(); }, 30000));
    for (int index = 0; index < 160; ++index)
        QCOMPARE(slot_text(image, GlyphSize::medium, index), pattern[static_cast<std::size_t>(index)]);
    const QStringList frames = r->sim->frames();
    QCOMPARE(frames.size(), 320);
    QCOMPARE(frames.last(), QStringLiteral("RFBMMA548\\r\\n"));
    QCOMPARE(image.glyph_index, 0);
    for (const RecordedBox& box : r->env.ui->boxes)
        QVERIFY2(box.question || box.text == r->success(), box.text.c_str());
}

// A device that does not answer: once the link gives up ("No Connect", or the TCP wait), the
// operator can ask again without closing anything.
void GlyphLinkTest::silent_device_frees_the_read_for_another_try()
{
    QFETCH(QString, link);
    auto r = rig(link, {QStringLiteral("--silent")});
    QVERIFY(r);
    const std::string gave_up = r->tcp ? "Answer が､きません" : "No Connect";
    GlyphListDialog list(r->app->dialogs(), GlyphSize::small);
    list.show();
    ModalWatch watch(&list, [&](QDialog* dialog) {
        button(dialog, "read_number")->click();
        QVERIFY(r->env.ui->wait_for(gave_up, 1, 10000));
        QCOMPARE(r->app->link().glyph_transfer_busy, 0);
        button(dialog, "read_number")->click();
        QVERIFY(r->sim->wait_for_frames(2));
        QVERIFY(r->env.ui->wait_for(gave_up, 2, 10000));
    });
    list.open_editor(0);
    QVERIFY(watch.fired());
    QCOMPARE(r->sim->frames(), (QStringList{"RFBMSA365\\r\\n", "RFBMSA365\\r\\n"}));
}

// Register all stops at the first error reply, with one box naming the registration.
void GlyphLinkTest::register_all_stops_at_an_error_reply()
{
    QFETCH(QString, link);
    QFETCH(bool, fast);
    auto r = rig(link, {QStringLiteral("--fail-at"), QStringLiteral("3"), QStringLiteral("--fail-with"),
                        QStringLiteral("E3")});
    QVERIFY(r);
    GlyphListDialog list(r->app->dialogs(), GlyphSize::large);
    list.set_run_periods(200, 5);
    list.show();
    list.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(fast);
    button(&list, "register_all")->click();
    QVERIFY(QTest::qWaitFor([&] { return !list.glyph_run_active(); }, 10000));
    QCOMPARE(r->sim->frames().size(), 3);
    const std::string error = r->tcp ? "Socket Command" : "Command Error";
    QCOMPARE(r->env.ui->first_lines(),
             (std::vector<std::string>{"本機が自動切換えでない事を確認してください", error,
                                       "No.3 の登録でエラーになりました。登録を中止します。"}));
    QCOMPARE(r->app->link().glyph_bulk, 0);
    QVERIFY(button(&list, "close")->isEnabled());
}

// "高速": every registration of the large size goes once the device answered the one before,
// and the read brings them all back, at the program's own periods (2 s a registration
// without it).
void GlyphLinkTest::fast_runs_register_and_read_the_large_size()
{
    QFETCH(QString, link);
    auto r = rig(link);
    QVERIFY(r);
    tqz::ConfigImage& image = r->app->image();
    const int count = tqz::glyph_geometry(GlyphSize::large).registrations;
    std::vector<std::string> pattern;
    for (int index = 0; index < count; ++index) {
        std::string digits(576, '0');
        for (std::size_t i = 0; i < digits.size(); ++i)
            digits[i] = tqz::glyph_digit_char(
                static_cast<int>((i * 3 + static_cast<std::size_t>(index)) % 16));
        std::copy(digits.begin(), digits.end(), tqz::glyph_slot(image, GlyphSize::large, index).begin());
        pattern.push_back(digits);
    }
    GlyphListDialog list(r->app->dialogs(), GlyphSize::large);
    list.show();
    list.findChild<QCheckBox*>(QStringLiteral("fast"))->setChecked(true);

    button(&list, "register_all")->click();
    QVERIFY(list.glyph_run_active());
    QVERIFY(QTest::qWaitFor([&] { return !list.glyph_run_active(); }, 30000));
    QVERIFY(r->sim->wait_for_frames(count));
    QStringList frames = r->sim->frames();
    QCOMPARE(frames.size(), count);
    QCOMPARE(frames.first(), QString::fromStdString("GRL001" + pattern.front() + "\\r\\n"));
    QCOMPARE(frames.last(), QString::fromStdString("GRL070" + pattern.back() + "\\r\\n"));

    r->env.ui->answers = {true};  // New: the glyphs are in no file
    button(&list, "clear")->click();
    QCOMPARE(slot_text(image, GlyphSize::large, 69), std::string(576, '0'));
    button(&list, "read_all")->click();
    QVERIFY(QTest::qWaitFor([&] { return !list.glyph_run_active(); }, 30000));
    for (int index = 0; index < count; ++index)
        QCOMPARE(slot_text(image, GlyphSize::large, index), pattern[static_cast<std::size_t>(index)]);
    frames = r->sim->frames();
    QCOMPARE(frames.size(), 2 * count);
    QCOMPARE(frames.last(), QStringLiteral("RFBMLA44C\\r\\n"));
    for (const RecordedBox& box : r->env.ui->boxes)
        QVERIFY2(box.question || box.text == r->success(), box.text.c_str());
}

// A slow device: the editor moves to another registration, or closes and another editor
// opens, before the answer comes. The glyph lands only in the registration asked for, and
// after Close nowhere.
void GlyphLinkTest::reply_lands_only_where_it_was_asked_for()
{
    QFETCH(QString, link);
    auto r = rig(link, {QStringLiteral("--delay"), QStringLiteral("300")});
    QVERIFY(r);
    tqz::ConfigImage& image = r->app->image();
    GlyphListDialog list(r->app->dialogs(), GlyphSize::medium);
    list.show();
    tqz::send_command(r->app->session(),
                      tqz::register_glyph_command(GlyphSize::medium, 2, std::string(256, 'F')));
    QVERIFY(r->env.ui->wait_for(r->success()));
    const std::string empty(256, '0');

    {
        ModalWatch watch(&list, [&](QDialog* dialog) {
            button(dialog, "read_number")->click();
            dialog->findChild<QComboBox*>(QStringLiteral("number"))->setCurrentIndex(7);
            QVERIFY(QTest::qWaitFor([&] { return r->app->link().glyph_transfer_busy == 0; }, 5000));
            QTest::qWait(50);
            QCOMPARE(slot_text(image, GlyphSize::medium, 2), std::string(256, 'F'));
            QCOMPARE(slot_text(image, GlyphSize::medium, 7), empty);
        });
        list.open_editor(2);
        QVERIFY(watch.fired());
    }
    std::copy(empty.begin(), empty.end(), tqz::glyph_slot(image, GlyphSize::medium, 2).begin());
    {
        ModalWatch watch(&list, [&](QDialog* dialog) {
            button(dialog, "read_number")->click();
            button(dialog, "close")->click();
        });
        list.open_editor(2);
        QVERIFY(watch.fired());
    }
    {
        ModalWatch watch(&list, [&](QDialog*) { QTest::qWait(800); });
        list.open_editor(6);
        QVERIFY(watch.fired());
    }
    QVERIFY(r->sim->wait_for_frames(3));
    QCOMPARE(r->sim->last_frame(), QStringLiteral("RFBMMA367\\r\\n"));
    QCOMPARE(slot_text(image, GlyphSize::medium, 6), empty);
    // Over TCP/IP the reply comes within the read's send, before Close can be pressed.
    QCOMPARE(slot_text(image, GlyphSize::medium, 2),
             tqz::is_tcp(r->app->link()) ? std::string(256, 'F') : empty);
    QCOMPARE(r->app->link().glyph_transfer_busy, 0);
}

QTEST_MAIN(GlyphLinkTest)
#include "glyph_link_test.moc"
