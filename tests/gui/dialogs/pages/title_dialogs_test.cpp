// The title editor, the title position and the auto switching dialogs in process on a fake
// serial link: what they show (combos and listings, in both page modes), what they store,
// the frame each Set and Set-all button sends, the all-titles run, and the choices they keep
// between openings.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "gui/app/application.h"
#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "dialog_fixture.h"
#include "gui/text/title_check.h"
#include "gui/dialogs/pages/auto_switch_dialog.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/dialogs/pages/title_position_dialog.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "test_environment.h"
#include "gui/text/title_text.h"

namespace {

const std::string kSpace = "2121";  // JIS full-width space

std::string repeat(std::string_view text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

QString glyph(char32_t value)
{
    const char32_t c = kDevicePairBase + value;
    return QString::fromUcs4(&c, 1);
}

QStringList entries(const QComboBox* combo)
{
    QStringList result;
    for (int i = 0; i < combo->count(); ++i)
        result << combo->itemText(i);
    return result;
}

template <class Widget>
Widget* child(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

QPushButton* button(const QObject* dialog, const char* name)
{
    return child<QPushButton>(dialog, name);
}

QComboBox* combo(const QObject* dialog, const char* name)
{
    return child<QComboBox>(dialog, name);
}

// Types `text` into `edit` as key presses that carry the characters (an input method's
// commit gives the same edits).
void type_text(QLineEdit* edit, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QApplication::sendEvent(edit, &key);
    }
}

// "P001 = " and the like, then 28 full-width spaces: an empty title's row.
QString empty_title_row(const QString& prefix)
{
    return prefix + QString(28, QChar(0x3000));
}

}  // namespace

class TitleDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void title_editor_lines_and_listing_follow_the_page_mode();
    void title_editor_stores_only_edits_and_keeps_device_glyphs();
    void title_editor_set_sends_the_line_data();
    void title_editor_set_sends_the_line();
    void title_editor_refuses_what_the_device_cannot_show();
    void full_width_forms_data();
    void full_width_forms();
    void all_titles_run_sends_every_line_in_order();
    void all_titles_run_finishes_at_a_refused_title();
    void title_position_dialog();
    void auto_switch_dialog();
    void auto_switch_set_of_a_line_beyond_the_mode();
    void choices_are_kept_between_openings_and_across_new();
};

void TitleDialogsTest::title_editor_lines_and_listing_follow_the_page_mode()
{
    DialogFixture f;
    f.page_choices.selected_page = 200;
    f.image.page_title[201] = "\x82\x60\x82\x61";  // ＡＢ
    {
        TitleDialog dialog(f.context);
        dialog.show();
        QComboBox* lines = combo(&dialog, "page");
        QCOMPARE(lines->count(), 256);
        QCOMPARE(lines->itemText(255), QStringLiteral("256"));
        QCOMPARE(lines->currentIndex(), 200);
        QCOMPARE(lines->accessibleName(), QStringLiteral("ページ"));
        const QStringList rows = dialog.listing()->texts();
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rows[0], empty_title_row(QStringLiteral("P201 = ")));
        QCOMPARE(rows[1], QStringLiteral("P202 = ＡＢ") + QString(26, QChar(0x3000)));
        QCOMPARE(rows[7], empty_title_row(QStringLiteral("P208 = ")));
        // Another line moves the listing to the block that holds it.
        lines->setCurrentIndex(9);
        QCOMPARE(dialog.listing()->texts()[0], empty_title_row(QStringLiteral("P009 = ")));
        QCOMPARE(dialog.listing()->texts()[1], empty_title_row(QStringLiteral("P010 = ")));
    }

    f.image.page_mode = 1;
    f.page_choices.selected_page = 0;
    f.image.page_title[1] = "\x82\x60";
    TitleDialog dialog(f.context);
    QComboBox* lines = combo(&dialog, "page");
    QCOMPARE(entries(lines).mid(0, 4), (QStringList{"001T", "001B", "002T", "002B"}));
    QCOMPARE(lines->itemText(255), QStringLiteral("128B"));
    const QStringList rows = dialog.listing()->texts();
    QCOMPARE(rows[0], empty_title_row(QStringLiteral("P001T= ")));
    QCOMPARE(rows[1], QStringLiteral("P001B= Ａ") + QString(27, QChar(0x3000)));
    QCOMPARE(rows[7], empty_title_row(QStringLiteral("P004B= ")));
}

void TitleDialogsTest::title_editor_stores_only_edits_and_keeps_device_glyphs()
{
    DialogFixture f;
    // A title read back from the device: Ａ, the glyph 0xA365 (bytes 10 20), Ｂ, and one of
    // the higher glyphs whose second byte is zero.
    const std::string from_device("\x82\x60\x10\x20\x82\x61\x11\x00", 8);
    f.image.page_title[0] = from_device;
    // A title longer than the editor allows, from a settings file.
    const std::string long58 = repeat("\x82\x60", 29);
    f.image.page_title[1] = long58;
    // Bytes that are no text (a hand-edited file): shown as U+FFFD, which no title can hold.
    const std::string not_text("\x82\x60\xA0\x82\x61", 5);
    f.image.page_title[2] = not_text;
    {
        TitleDialog dialog(f.context);
        dialog.show();
        QLineEdit* title = child<QLineEdit>(&dialog, "title");
        QCOMPARE(title->accessibleName(), QStringLiteral("タイトル"));
        QCOMPARE(title->text(), QStringLiteral("Ａ") + glyph(0x1020) + QStringLiteral("Ｂ") + glyph(0x1100));
        // Opening stores nothing and marks nothing.
        QCOMPARE(f.image.data_present, 0);
        QCOMPARE(f.image.page_title[0], from_device);
        // The listing shows the first block's glyph as a full-width space.
        QCOMPARE(dialog.listing()->texts()[0],
                 QStringLiteral("P001 = Ａ　Ｂ") + glyph(0x1100) + QString(24, QChar(0x3000)));
        combo(&dialog, "page")->setCurrentIndex(1);
        QCOMPARE(title->text(), QString(29, QChar(0xFF21)));
        combo(&dialog, "page")->setCurrentIndex(2);
        QCOMPARE(title->text(), QStringLiteral("Ａ") + QChar(0xFFFD) + QStringLiteral("Ｂ"));
        combo(&dialog, "page")->setCurrentIndex(0);
        button(&dialog, "close")->click();
    }
    QCOMPARE(f.image.data_present, 0);  // choosing lines marks nothing either
    QCOMPARE(f.image.page_title[0], from_device);
    QCOMPARE(f.image.page_title[1], long58);
    QCOMPARE(f.image.page_title[2], not_text);

    // An edit around the glyphs keeps them byte for byte.
    TitleDialog dialog(f.context);
    dialog.show();
    QLineEdit* title = child<QLineEdit>(&dialog, "title");
    title->setFocus();
    title->end(false);
    type_text(title, QStringLiteral("Ｃé"));  // é has no code page 932 form: refused
    QCOMPARE(f.image.page_title[0], from_device + "\x82\x62");
    QTest::keyClick(title, Qt::Key_Backspace);
    QCOMPARE(f.image.page_title[0], from_device);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames.back(), "CA001"
                                        "2341"
                                        "A365"
                                        "2342"
                                        "A445" +
                                            repeat(kSpace, 24) + "\r\n");
}

void TitleDialogsTest::title_editor_set_sends_the_line_data()
{
    QTest::addColumn<int>("page_mode");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("frame");
    const QString space = QString::fromStdString(kSpace);
    QTest::newRow("empty line 1") << 0 << 0 << QString() << "CA001" + space.repeated(28);
    QTest::newRow("full-width AB") << 0 << 0 << QStringLiteral("ＡＢ")
                                   << "CA001"
                                      "2341"
                                      "2342" +
                                          space.repeated(26);
    // An IBM extension kanji (0xFA5C) goes out as the JIS code of its NEC-selected twin.
    QTest::newRow("IBM kanji") << 0 << 199 << QString(QChar(0x7E8A))
                               << "CA200"
                                  "7921" +
                                      space.repeated(27);
    QTest::newRow("28 kanji") << 0 << 255 << QString(28, QChar(0x65E5))
                              << "CA256" + QStringLiteral("467C").repeated(28);
    QTest::newRow("2-line 002B is line 4") << 1 << 3 << QStringLiteral("Ａ")
                                           << "CA004"
                                              "2341" +
                                                  space.repeated(27);
    QTest::newRow("2-line 128B") << 1 << 255 << QString() << "CA256" + space.repeated(28);
}

void TitleDialogsTest::title_editor_set_sends_the_line()
{
    QFETCH(int, page_mode);
    QFETCH(int, line);
    QFETCH(QString, typed);
    QFETCH(QString, frame);
    DialogFixture f;
    f.image.page_mode = page_mode;
    TitleDialog dialog(f.context);
    dialog.show();
    combo(&dialog, "page")->setCurrentIndex(line);
    QLineEdit* title = child<QLineEdit>(&dialog, "title");
    title->setFocus();
    type_text(title, typed);
    QCOMPARE(title->text(), typed);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{(frame + "\r\n").toStdString()});
    QCOMPARE(f.page_choices.selected_page, line);
    QVERIFY(f.ui.boxes.empty());
}

void TitleDialogsTest::title_editor_refuses_what_the_device_cannot_show()
{
    DialogFixture f;
    TitleDialog dialog(f.context);
    dialog.show();
    QLineEdit* title = child<QLineEdit>(&dialog, "title");
    title->setFocus();
    // A half-width letter is refused as it is typed, naming it; No leaves the title as it was.
    f.ui.answers = {false};
    type_text(title, QStringLiteral("N"));
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QVERIFY(f.ui.boxes[0].question);
    QVERIFY(f.ui.boxes[0].text.starts_with("「N」は半角文字のため"));
    QCOMPARE(title->text(), QString());
    QVERIFY(f.image.page_title[0].empty());
    QCOMPARE(f.image.data_present, 0);

    // Yes turns it into its full-width form, and the rest of the typing follows without asking.
    f.ui.clear();
    f.ui.answers = {true};
    type_text(title, QStringLiteral("News 7"));
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QCOMPARE(title->text(), QStringLiteral("Ｎｅｗｓ　７"));
    QCOMPARE(f.image.data_present, 1);
    // Half-width katakana too, a voiced mark typed after its letter joining it.
    type_text(title, QStringLiteral("ｶﾞﾊﾟｰ"));
    QCOMPARE(title->text(), QStringLiteral("Ｎｅｗｓ　７ガパー"));
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames.size(), std::size_t{1});
    QVERIFY(f.io.serial_frames[0].starts_with("CA001"
                                              "234E"
                                              "2365"
                                              "2377"
                                              "2373"
                                              "2121"
                                              "2337"
                                              "252C"
                                              "2551"
                                              "213C"));

    // A character of code page 932's user-defined area has no JIS code: a warning names it.
    f.ui.clear();
    const QString before = title->text();
    type_text(title, QString(QChar(0xE000)));
    QCOMPARE(title->text(), before);
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QVERIFY(!f.ui.boxes[0].question);
    QVERIFY(f.ui.boxes[0].text.find("JIS 第1水準・第2水準にない文字") != std::string::npos);

    // A title from a file that holds half-width letters still fails at send, as before.
    f.ui.clear();
    f.image.page_title[1] = "ab";
    combo(&dialog, "page")->setCurrentIndex(1);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames.size(), std::size_t{1});
    QCOMPARE(f.ui.count("ＪＩＳ第１水準,第２水準以外の字が選択されてます"), 1);
}

void TitleDialogsTest::full_width_forms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wide");
    QTest::newRow("ASCII") << QStringLiteral("A-z 09~") << QStringLiteral("Ａ－ｚ　０９～");
    QTest::newRow("katakana") << QStringLiteral("ｱｲｳｶﾞﾎﾟ｡｢｣･ｰ") << QStringLiteral("アイウガポ。「」・ー");
    QTest::newRow("lone marks") << QStringLiteral("ﾞｱﾞ") << QStringLiteral("゛ア゛");
    QTest::newRow("others kept") << QStringLiteral("日本Ａ") << QStringLiteral("日本Ａ");
}

void TitleDialogsTest::full_width_forms()
{
    QFETCH(QString, text);
    QFETCH(QString, wide);
    QCOMPARE(to_full_width(text), wide);
    QCOMPARE(refused_title_characters(wide), 0);
}

void TitleDialogsTest::all_titles_run_sends_every_line_in_order()
{
    DialogFixture f;
    f.device_stays_silent();
    f.image.page_mode = 1;
    for (int line = 0; line < 256; ++line)
        f.image.page_title[static_cast<std::size_t>(line)] = "\x82\x60";
    TitleDialog dialog(f.context);
    dialog.set_run_period_ms(1);
    dialog.show();
    QStringList percents;
    connect(dialog.percent_box(), &QLineEdit::textChanged,
            [&percents](const QString& text) { percents << text; });
    button(&dialog, "set_all")->click();
    QCOMPARE(f.ui.texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    QVERIFY(dialog.bulk_running());
    QVERIFY(!button(&dialog, "close")->isEnabled());
    // Set and Close do nothing during the run; the title box stays usable.
    button(&dialog, "set")->click();
    dialog.done(2);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 10000);

    QCOMPARE(f.io.serial_frames.size(), std::size_t{256});
    for (int line = 0; line < 256; ++line) {
        const std::string expected = "CA" + tqz::three_digits(line + 1) + "2341" + repeat(kSpace, 27) +
                                     "\r\n";
        QCOMPARE(f.io.serial_frames[static_cast<std::size_t>(line)], expected);
    }
    QCOMPARE(percents.first(), QStringLiteral("0"));
    QCOMPARE(percents[percents.size() - 2], QStringLiteral("99"));
    QCOMPARE(percents.last(), QStringLiteral("  "));
    QCOMPARE(dialog.progress_bar()->value(), 0);
    QCOMPARE(dialog.progress_bar()->maximum(), 256);
    QVERIFY(button(&dialog, "close")->isEnabled());
    QCOMPARE(f.link.bulk_busy, 0);
    QVERIFY(dialog.isVisible());  // the editor stays open after the run
}

void TitleDialogsTest::all_titles_run_finishes_at_a_refused_title()
{
    DialogFixture f;
    f.image.page_title[4] = "ab";
    TitleDialog dialog(f.context);
    dialog.set_run_period_ms(1);
    dialog.show();
    button(&dialog, "set_all")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.bulk_running(), 10000);
    QCOMPARE(f.io.serial_frames.size(), std::size_t{4});
    QCOMPARE(f.ui.count("ＪＩＳ第１水準,第２水準以外の字が選択されてます"), 1);
    QCOMPARE(dialog.percent_box()->text(), QStringLiteral("  "));
    QVERIFY(button(&dialog, "close")->isEnabled());
    QCOMPARE(f.link.bulk_busy, 0);
    QCOMPARE(f.link.reply_error, 0);
}

void TitleDialogsTest::title_position_dialog()
{
    DialogFixture f;
    f.image.page_mode = 1;  // the pages are numbered 1 to 256 all the same
    f.page_choices.selected_page = 40;
    f.image.title_position[40] = 0;
    TitlePositionDialog dialog(f.context);
    dialog.show();
    QComboBox* pages = combo(&dialog, "page");
    QCOMPARE(pages->count(), 256);
    QCOMPARE(pages->itemText(255), QStringLiteral("256"));
    QCOMPARE(pages->currentIndex(), 40);
    QCOMPARE(entries(combo(&dialog, "position")), (QStringList{"上", "下"}));
    QCOMPARE(combo(&dialog, "position")->currentIndex(), 0);
    QCOMPARE(combo(&dialog, "same_position")->currentIndex(), 1);
    QStringList rows = dialog.listing()->texts();
    QCOMPARE(rows.size(), 32);
    QCOMPARE(rows[0], QStringLiteral("P033 = 下"));
    QCOMPARE(rows[8], QStringLiteral("P041 = 上"));
    QCOMPARE(rows[31], QStringLiteral("P064 = 下"));

    button(&dialog, "set")->click();
    combo(&dialog, "position")->setCurrentIndex(1);
    QCOMPARE(f.image.title_position[40], 1);
    QCOMPARE(dialog.listing()->texts()[8], QStringLiteral("P041 = 下"));
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"IDP041T\r\n", "IDP041B\r\n"}));

    // The same position for every page, also when the combo shows it already.
    combo(&dialog, "same_position")->setCurrentIndex(0);
    QCOMPARE(f.image.same_position_choice, 0);
    QCOMPARE(combo(&dialog, "position")->currentIndex(), 0);
    for (const QString& row : dialog.listing()->texts())
        QVERIFY2(row.endsWith(QStringLiteral(" = 上")), qPrintable(row));
    button(&dialog, "set_all")->click();
    QCOMPARE(f.io.serial_frames.back(), "IDP" + std::string(256, 'T') + "\r\n");
    f.image.title_position[7] = 1;
    emit combo(&dialog, "same_position")->activated(0);
    QCOMPARE(f.image.title_position[7], 0);
    QCOMPARE(f.io.serial_frames.size(), std::size_t{3});  // choosing sends nothing
}

void TitleDialogsTest::auto_switch_dialog()
{
    DialogFixture f;
    f.page_choices.selected_page = 40;
    f.image.auto_switch_time[40] = 12;
    f.image.same_time_choice = 3;
    {
        AutoSwitchDialog dialog(f.context);
        dialog.show();
        QCOMPARE(combo(&dialog, "page")->count(), 256);
        QCOMPARE(combo(&dialog, "page")->currentIndex(), 40);
        QCOMPARE(combo(&dialog, "time")->count(), 100);
        QCOMPARE(combo(&dialog, "time")->itemText(99), QStringLiteral("99"));
        QCOMPARE(combo(&dialog, "time")->currentIndex(), 12);
        QCOMPARE(combo(&dialog, "same_time")->currentIndex(), 3);
        const QStringList rows = dialog.listing()->texts();
        QCOMPARE(rows[0], QStringLiteral("P033 = 03 秒"));
        QCOMPARE(rows[8], QStringLiteral("P041 = 12 秒"));

        combo(&dialog, "page")->setCurrentIndex(11);
        QCOMPARE(combo(&dialog, "time")->currentIndex(), 3);
        combo(&dialog, "time")->setCurrentIndex(5);
        QCOMPARE(dialog.listing()->texts()[11], QStringLiteral("P012 = 05 秒"));
        button(&dialog, "set")->click();
        combo(&dialog, "time")->setCurrentIndex(0);
        button(&dialog, "set")->click();
        QCOMPARE(f.io.serial_frames, (std::vector<std::string>{"PAST01205\r\n", "PAST01200\r\n"}));

        combo(&dialog, "same_time")->setCurrentIndex(7);
        QCOMPARE(combo(&dialog, "time")->currentIndex(), 7);
        QCOMPARE(f.image.auto_switch_time[255], 7);
        QCOMPARE(f.image.same_time_choice, 3);  // never changed by the dialog
        button(&dialog, "set_all")->click();
        QCOMPARE(f.io.serial_frames.back(), "PAST" + repeat("07", 256) + "\r\n");
    }

    // 2-line mode: 128 pages, and Set all sends 128 times.
    f.image.page_mode = 1;
    AutoSwitchDialog dialog(f.context);
    QCOMPARE(combo(&dialog, "page")->count(), 128);
    QCOMPARE(combo(&dialog, "same_time")->currentIndex(), 3);  // opens at 3 again
    button(&dialog, "set_all")->click();
    QCOMPARE(f.io.serial_frames.back().size(), std::size_t{262});
}

void TitleDialogsTest::auto_switch_set_of_a_line_beyond_the_mode()
{
    DialogFixture f;
    f.image.page_mode = 1;
    f.page_choices.selected_page = 200;  // a title line of the editor; 2-line mode has 128 pages
    AutoSwitchDialog dialog(f.context);
    dialog.show();
    QCOMPARE(combo(&dialog, "page")->currentIndex(), -1);
    f.image.auto_switch_time[200] = 9;
    // Set sends the time of the selected line's page number, as the device numbers it.
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"PAST20109\r\n"});
    combo(&dialog, "page")->setCurrentIndex(127);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames.back(), "PAST12803\r\n");
}

void TitleDialogsTest::choices_are_kept_between_openings_and_across_new()
{
    TestEnvironment env;
    env.use_tcp();
    const std::unique_ptr<Application> app = env.start_application();
    QVERIFY(app);
    MainWindow* window = app->main_window();
    app->image().same_position_choice = 0;
    int opened = 0;
    // The title editor leaves line 200 chosen; File > New does not reset it; the position
    // dialog opens at it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TitleDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ++opened;
        combo(dialog, "page")->setCurrentIndex(200);
        dialog->done(2);
    });
    window->run_command(command::kTitles);
    env.ui->choices = {1};  // 保存しない, should anything be unsaved
    window->run_command(command::kFileNew);
    QCOMPARE(app->image().same_position_choice, 1);  // reset by New, as the defaults say
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TitlePositionDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ++opened;
        QCOMPARE(combo(dialog, "page")->currentIndex(), 200);
        dialog->done(2);
    });
    window->run_command(command::kToolTitlePosition);
    QCOMPARE(opened, 2);
}

QTEST_MAIN(TitleDialogsTest)
#include "title_dialogs_test.moc"
