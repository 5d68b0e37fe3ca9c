// The title editor, the title position and the auto switching dialogs against the real
// simulator over loopback TCP: the frames each Set and Set-all button sends for a 1-line and a
// 2-line image, the all-titles run, and a glyph the device put into a title surviving the
// editor byte for byte.
#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "gui/app/application.h"
#include "gui/dialogs/pages/auto_switch_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/dialogs/pages/title_position_dialog.h"
#include "core/glyphs/glyph_model.h"
#include "core/link/command_link.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "sim_client.h"

namespace {

// The simulator's log writes CR LF as \r\n.
const QString kEnd = QStringLiteral("\\r\\n");
const QString kSpace = QStringLiteral("2121");

void type_text(QLineEdit* edit, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QApplication::sendEvent(edit, &key);
    }
}

template <class Widget>
Widget* child(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// The simulator and the connected program; a frame also waits for the open dialog to show
// the device's answer to it.
struct Rig : SimClient {
    QString frame(int count) const
    {
        const QString received = SimClient::frame(count);
        if (!env.ui->wait_for("Socket ＯＫ", count))
            return QStringLiteral("(no answer to frame %1)").arg(count);
        return received;
    }
};

}  // namespace

class TitleDialogsLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void set_buttons_send_their_frames_data();
    void set_buttons_send_their_frames();
    void all_titles_run_reaches_the_device();
    void fast_all_titles_run_puts_every_title_on_the_device();
    void device_glyph_survives_the_editor();
};

void TitleDialogsLinkTest::set_buttons_send_their_frames_data()
{
    QTest::addColumn<int>("page_mode");
    QTest::newRow("1-line") << 0;
    QTest::newRow("2-line") << 1;
}

void TitleDialogsLinkTest::set_buttons_send_their_frames()
{
    QFETCH(int, page_mode);
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    app.image().page_mode = page_mode;
    int frames = 0;

    {
        TitleDialog dialog(app.dialogs());
        dialog.show();
        // 1-line: line 200; 2-line: the line labelled 100B, which is line 200 as well.
        child<QComboBox>(&dialog, "page")->setCurrentIndex(199);
        QCOMPARE(child<QComboBox>(&dialog, "page")->currentText(),
                 page_mode == 0 ? QStringLiteral("200") : QStringLiteral("100B"));
        // Full-width letters, a kanji and an IBM extension kanji (U+7E8A, 0xFA5C: sent as the
        // JIS code of its NEC-selected twin 0xED40).
        type_text(child<QLineEdit>(&dialog, "title"), QStringLiteral("ＡＢ日") + QChar(0x7E8A));
        child<QPushButton>(&dialog, "set")->click();
        QCOMPARE(rig.frame(++frames), "CA200"
                                      "2341"
                                      "2342"
                                      "467C"
                                      "7921" +
                                          kSpace.repeated(24) + kEnd);
    }
    {
        TitlePositionDialog dialog(app.dialogs());
        dialog.show();
        QCOMPARE(child<QComboBox>(&dialog, "page")->currentIndex(), 199);
        child<QComboBox>(&dialog, "position")->setCurrentIndex(0);
        child<QPushButton>(&dialog, "set")->click();
        QCOMPARE(rig.frame(++frames), "IDP200T" + kEnd);
        child<QPushButton>(&dialog, "set_all")->click();
        QCOMPARE(rig.frame(++frames), "IDP" + QString(199, 'B') + "T" + QString(56, 'B') + kEnd);
    }
    {
        AutoSwitchDialog dialog(app.dialogs());
        dialog.show();
        QComboBox* pages = child<QComboBox>(&dialog, "page");
        if (page_mode == 1) {
            // Line 200 is no page of 2-line mode: Set sends that line's page number.
            QCOMPARE(pages->currentIndex(), -1);
            child<QPushButton>(&dialog, "set")->click();
            QCOMPARE(rig.frame(++frames), "PAST20003" + kEnd);
            pages->setCurrentIndex(99);
        }
        const int page = pages->currentIndex();
        child<QComboBox>(&dialog, "time")->setCurrentIndex(45);
        child<QPushButton>(&dialog, "set")->click();
        QCOMPARE(rig.frame(++frames),
                 "PAST" + QStringLiteral("%1").arg(page + 1, 3, 10, QLatin1Char('0')) + "45" + kEnd);
        child<QPushButton>(&dialog, "set_all")->click();
        const int count = page_mode == 0 ? 256 : 128;
        QCOMPARE(rig.frame(++frames), "PAST" + QStringLiteral("03").repeated(page) + "45" +
                                          QStringLiteral("03").repeated(count - page - 1) + kEnd);
    }
    QTest::qWait(100);
    QCOMPARE(rig.sim->frames().size(), frames);
}

void TitleDialogsLinkTest::all_titles_run_reaches_the_device()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    app.image().page_mode = 1;
    for (int line = 0; line < tqz::kTitleLines; ++line)
        app.image().page_title[static_cast<std::size_t>(line)] = "\x82\x60\x82\x61";  // ＡＢ
    app.image().page_title[3] = "\x93\xFA";  // 日 on the line labelled 002B
    TitleDialog dialog(app.dialogs());
    dialog.set_run_period_ms(2);
    dialog.show();
    child<QPushButton>(&dialog, "set_all")->click();
    QCOMPARE(rig.env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    QVERIFY(rig.sim->wait_for_frames(256, 60000));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 10000);
    const QStringList frames = rig.sim->frames();
    QCOMPARE(frames.size(), 256);
    for (int line = 0; line < tqz::kTitleLines; ++line) {
        const QString codes = line == 3 ? QStringLiteral("467C") + kSpace.repeated(27)
                                        : QStringLiteral("23412342") + kSpace.repeated(26);
        QCOMPARE(frames[line], "CA" + QString::fromStdString(tqz::three_digits(line + 1)) + codes + kEnd);
    }
    QCOMPARE(rig.env.ui->count("Socket ＯＫ"), 0);  // no success box during a run
    QCOMPARE(dialog.percent_box()->text(), QStringLiteral("  "));

    // The device holds them: read line 4 back into a cleared image.
    app.image().page_title[3].clear();
    tqz::send_command(app.session(), "RCA004\r\n");
    QTRY_COMPARE(app.image().page_title[3], std::string("\x93\xFA"));
}

// "高速": each title goes once the device answered the one before; the device then holds all
// 256, each its own.
void TitleDialogsLinkTest::fast_all_titles_run_puts_every_title_on_the_device()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    std::array<std::string, tqz::kTitleLines> titles;
    for (int line = 0; line < tqz::kTitleLines; ++line) {
        // "Ｔ" and the line number in full-width digits.
        std::string& title = titles[static_cast<std::size_t>(line)];
        title = "\x82\x73";
        for (const char digit : tqz::three_digits(line + 1))
            title += std::string{'\x82', static_cast<char>(0x4F + (digit - '0'))};
        app.image().page_title[static_cast<std::size_t>(line)] = title;
    }
    TitleDialog dialog(app.dialogs());
    dialog.show();
    child<QCheckBox>(&dialog, "fast")->setChecked(true);
    child<QPushButton>(&dialog, "set_all")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 30000);
    QCOMPARE(rig.env.ui->texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    QCOMPARE(rig.sim->frames().size(), tqz::kTitleLines);
    QVERIFY(dialog.bulk_outcome().startsWith(QStringLiteral("タイトルの設定: 完了 (256 ステップ")));

    // What the device holds, read back line by line into cleared titles.
    for (int line = 0; line < tqz::kTitleLines; ++line) {
        app.image().page_title[static_cast<std::size_t>(line)].clear();
        tqz::send_command(app.session(), "RCA" + tqz::three_digits(line + 1) + "\r\n");
    }
    for (int line = 0; line < tqz::kTitleLines; ++line)
        QCOMPARE(app.image().page_title[static_cast<std::size_t>(line)],
                 titles[static_cast<std::size_t>(line)]);
}

void TitleDialogsLinkTest::device_glyph_survives_the_editor()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.error));
    Application& app = *rig.app;
    app.image().page_title[0] = "\x82\x60\x82\x61\x82\x62";  // ＡＢＣ
    const std::uint16_t code = tqz::glyph_device_code(tqz::GlyphSize::small, 4).value_or(0);
    const std::uint16_t pair = static_cast<std::uint16_t>(code - tqz::kDeviceCodeOffset);
    const std::string from_device = std::string("\x82\x60", 2) + static_cast<char>(pair >> 8) +
                                    static_cast<char>(pair & 0xFF) + "\x82\x62";
    {
        // A dialog is open to take the device's answers, as in the program.
        TitlePositionDialog answers(app.dialogs());
        QVERIFY(tqz::send_title(app.session(), 0));
        QCOMPARE(rig.frame(1), "CA001"
                               "234123422343" +
                                   kSpace.repeated(25) + kEnd);
        // The device puts registration 5 at position 2, and the title is read back.
        tqz::send_command(app.session(), "G005P001I02\r\n");
        QCOMPARE(rig.frame(2), "G005P001I02" + kEnd);
        tqz::send_command(app.session(), "RCA001\r\n");
        QTRY_COMPARE(app.image().page_title[0], from_device);
    }

    for (int opening = 0; opening < 2; ++opening) {
        TitleDialog dialog(app.dialogs());
        dialog.show();
        child<QComboBox>(&dialog, "page")->setCurrentIndex(1);
        child<QComboBox>(&dialog, "page")->setCurrentIndex(0);
        child<QPushButton>(&dialog, "close")->click();
    }
    QCOMPARE(app.image().page_title[0], from_device);

    // Set sends the glyph's device code back where it was.
    TitleDialog dialog(app.dialogs());
    dialog.show();
    child<QPushButton>(&dialog, "set")->click();
    std::string hex;
    tqz::append_hex4(hex, code);
    QVERIFY(rig.sim->wait_for_frames(4));
    QCOMPARE(rig.sim->frames().at(3), "CA001"
                                      "2341" +
                                          QString::fromStdString(hex) + "2343" + kSpace.repeated(25) + kEnd);
}

QTEST_MAIN(TitleDialogsLinkTest)
#include "title_dialogs_link_test.moc"
