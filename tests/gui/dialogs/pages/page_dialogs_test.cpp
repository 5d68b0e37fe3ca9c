// The display page, schedule, other settings and glyph insertion dialogs in process on a fake
// serial link: their combos in both page modes, what they store, the frame of each Set button,
// the all-days run, the page-mode change and the size change of the insertion lists.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/pages/display_page_dialog.h"
#include "gui/dialogs/pages/glyph_insertion_dialog.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/other_settings_dialog.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"

namespace {

// A missing or renamed widget ends the whole run through qFatal with its name, so callers can use
// the result without a null check. The lookup goes by object name, which the dialogs must
// therefore keep.
QComboBox* combo(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<QComboBox*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no combo %s", name);
    return widget;
}

QPushButton* button(const QObject* dialog, const char* name)
{
    auto* widget = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no button %s", name);
    return widget;
}

// The 24 default groups of a day: hour e, minute 0, off.
std::string default_day()
{
    // A group is seven characters: two hour digits, "00" for the minute and "000" for the page.
    // The 24 groups make 168 characters, which the offsets in the tests below rely on.
    std::string groups;
    for (int e = 0; e < 24; ++e)
        groups += tqz::two_digits(e) + "00000";
    return groups;
}

}  // namespace

// Each test builds its own DialogFixture, so stored values, frames and message boxes don't carry
// over from one test or data row to the next. A slot ending in _data supplies the rows for the
// slot of the same name without that ending.
class PageDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The tests show dialogs and close them again; with Qt's default, closing the last window
    // would ask the application to quit while later tests still need the event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void display_page_dialog_data();
    void display_page_dialog();
    void display_page_set_names_what_to_choose();
    void schedule_dialog_edits_and_sends_a_day();
    void schedule_off_is_257_in_either_mode_data();
    void schedule_off_is_257_in_either_mode();
    void schedule_listing_of_a_day_with_pas_and_off();
    void all_days_run_sends_31_days_and_closes();
    void all_days_run_names_pages_the_device_cannot_hold();
    void other_settings_set_buttons_data();
    void other_settings_set_buttons();
    void other_settings_page_mode_change_data();
    void other_settings_page_mode_change();
    void glyph_insertion_frames_data();
    void glyph_insertion_frames();
    void glyph_insertion_lists_follow_the_size();
};

void PageDialogsTest::display_page_dialog_data()
{
    QTest::addColumn<int>("page_mode");
    // The index of PAS equals the number of pages in the mode, because the pages take the indexes
    // from 0 up to one less than that number.
    QTest::addColumn<int>("pas");
    QTest::newRow("1-line") << 0 << 256;
    QTest::newRow("2-line") << 1 << 128;
}

void PageDialogsTest::display_page_dialog()
{
    QFETCH(int, page_mode);
    QFETCH(int, pas);
    DialogFixture f;
    // The mode has to be in the image before the dialog is built, as the length of the page list
    // follows from it.
    f.image.page_mode = page_mode;
    {
        DisplayPageDialog dialog(f.context);
        dialog.show();
        QComboBox* pages = combo(&dialog, "display_page");
        QCOMPARE(pages->count(), pas + 1);
        // Indexes start at 0 and labels at 1: in 1-line mode index 255 reads "256" and index 256
        // is PAS.
        QCOMPARE(pages->itemText(pas - 1), QString::number(pas).rightJustified(3, '0'));
        QCOMPARE(pages->itemText(pas), QStringLiteral("PAS "));
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(combo(&dialog, "display_on")->currentIndex(), 1);  // "ON " at start
        // Index 4 is page 5, hence "P005" in the frames below.
        pages->setCurrentIndex(4);
        button(&dialog, "set_display_page")->click();
        // PAS goes out as a word of its own; the index must not be turned into a page number,
        // which would give 257 in 1-line mode.
        pages->setCurrentIndex(pas);
        button(&dialog, "set_display_page")->click();
        button(&dialog, "set_display_on")->click();
        combo(&dialog, "display_on")->setCurrentIndex(0);
        button(&dialog, "set_display_on")->click();
        QCOMPARE(f.io.serial_frames,
                 (std::vector<std::string>{"P005\r\n", "PAS\r\n", "IDON\r\n", "IDOF\r\n"}));
        // The image holds the combo's index, so the number that means PAS is 256 in one mode and
        // 128 in the other.
        QCOMPARE(f.image.display_page, pas);
        QCOMPARE(f.image.data_present, 0);  // the file keeps neither
    }
    // The switch is kept between openings, also across File > New.
    tqz::reset_config_image(f.image, f.link);
    // The first dialog is gone by now and the image has been reset, so index 0 can't come from
    // either; a fresh start shows index 1, as checked above.
    DisplayPageDialog dialog(f.context);
    QCOMPARE(combo(&dialog, "display_on")->currentIndex(), 0);
}

void PageDialogsTest::display_page_set_names_what_to_choose()
{
    DialogFixture f;
    f.image.page_mode = 1;
    // In 2-line mode the list has the indexes 0 to 128, and 128 means PAS. Page 129 can't be held
    // as 128 there without turning into PAS, so it is held as 256. Both values lie beyond the
    // list.
    for (const int stored : {150, 256}) {  // page 151, and page 129 as 2-line mode holds it
        f.image.display_page = stored;
        // Boxes of the previous round are dropped, so the comparison below sees the one box of
        // this round.
        f.ui.clear();
        DisplayPageDialog dialog(f.context);
        dialog.show();
        QCOMPARE(combo(&dialog, "display_page")->currentIndex(), -1);
        button(&dialog, "set_display_page")->click();
        QVERIFY(f.io.serial_frames.empty());
        // A refused Set must leave the stored page alone; overwriting it would lose a page that is
        // valid again in 1-line mode.
        QCOMPARE(f.image.display_page, stored);
        // Not silence: one box names what to choose.
        QCOMPARE(f.ui.texts(), std::vector<std::string>{"表示するページを選択してください。"});
    }
    DisplayPageDialog dialog(f.context);
    // The image still holds 256 here, so the dialog opens without a selection; choosing the last
    // page of the mode is enough to make Set work again. The single frame also shows that the
    // refused clicks sent nothing.
    combo(&dialog, "display_page")->setCurrentIndex(127);
    button(&dialog, "set_display_page")->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"P128\r\n"});
}

void PageDialogsTest::schedule_dialog_edits_and_sends_a_day()
{
    DialogFixture f;
    // Day and entry are remembered as indexes and read when the dialog is built: 2 is day 03, and
    // 5 is the sixth entry, whose default hour is 05.
    f.page_choices.schedule_day = 2;
    f.page_choices.schedule_entry = 5;
    ScheduleDialog dialog(f.context);
    dialog.show();
    QCOMPARE(combo(&dialog, "day")->count(), 31);
    QCOMPARE(combo(&dialog, "day")->itemText(30), QStringLiteral("31"));
    QCOMPARE(combo(&dialog, "day")->currentIndex(), 2);
    QCOMPARE(combo(&dialog, "pattern")->count(), 24);
    QCOMPARE(combo(&dialog, "pattern")->currentIndex(), 5);
    QCOMPARE(combo(&dialog, "hour")->itemText(23), QStringLiteral("23"));
    QCOMPARE(combo(&dialog, "hour")->currentIndex(), 5);
    QCOMPARE(combo(&dialog, "minute")->count(), 60);
    QCOMPARE(combo(&dialog, "minute")->itemText(0), QStringLiteral("00"));
    QComboBox* page = combo(&dialog, "page");
    // 256 pages, then PAS at index 256 and off at index 257, make 258 entries.
    QCOMPARE(page->count(), 258);
    QCOMPARE(page->itemText(255), QStringLiteral("256"));
    QCOMPARE(page->itemText(256), QStringLiteral("PAS"));
    QCOMPARE(page->itemText(257), QStringLiteral("---"));
    QCOMPARE(page->currentIndex(), 257);

    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames.back(), "SD03" + default_day() + "\r\n");
    // "SD03" takes 4 characters, the 24 groups of 7 take 168 and the line end takes 2, together
    // 174.
    QCOMPARE(f.io.serial_frames.back().size(), std::size_t{174});

    // Entry 1 at 07:30 showing page 12, entry 2 on PAS.
    combo(&dialog, "pattern")->setCurrentIndex(0);
    // Hour, minute and page belong to the entry chosen in the pattern combo, so the entry has to
    // be selected before they are changed.
    combo(&dialog, "hour")->setCurrentIndex(7);
    combo(&dialog, "minute")->setCurrentIndex(30);
    page->setCurrentIndex(11);
    combo(&dialog, "pattern")->setCurrentIndex(1);
    // Selecting entry 2 loads its own default hour, 1; the 7 just set stays with entry 1.
    QCOMPARE(combo(&dialog, "hour")->currentIndex(), 1);
    page->setCurrentIndex(256);
    // The choice is in the image as soon as the combo changes, without another click on Set.
    QCOMPARE(f.image.schedule_page[2][1], 256);
    QCOMPARE(f.image.data_present, 1);
    // Back on entry 1: its values show again.
    combo(&dialog, "pattern")->setCurrentIndex(0);
    QCOMPARE(combo(&dialog, "minute")->currentIndex(), 30);
    QCOMPARE(page->currentIndex(), 11);
    button(&dialog, "set")->click();
    // Entry 1 is 07:30 with index 11 sent as page 012, entry 2 is 01:00 on PAS. Dropping 14
    // characters from the default day removes its first two groups, so the other 22 must be
    // unchanged.
    QCOMPARE(f.io.serial_frames.back(), "SD03"
                                        "0730012"
                                        "0100PAS" +
                                            default_day().substr(14) + "\r\n");
}

void PageDialogsTest::schedule_off_is_257_in_either_mode_data()
{
    QTest::addColumn<int>("page_mode");
    // Off follows PAS in the list, so its index is the page count plus one: 257 with 256 pages,
    // 129 with 128 pages.
    QTest::addColumn<int>("off_index");
    QTest::newRow("1-line") << 0 << 257;
    QTest::newRow("2-line") << 1 << 129;
}

// The stored value for off is the same in both modes although its place in the combo differs, so
// the dialog has to translate between the two. An index of 129 stored as it is would mean page 130
// in 1-line mode.
void PageDialogsTest::schedule_off_is_257_in_either_mode()
{
    QFETCH(int, page_mode);
    QFETCH(int, off_index);
    DialogFixture f;
    f.image.page_mode = page_mode;
    // The entry starts on a real page so that choosing "---" is a change. A combo already on that
    // index would emit no change signal and the test would prove nothing.
    f.image.schedule_page[0][0] = 5;
    ScheduleDialog dialog(f.context);
    dialog.show();
    QComboBox* page = combo(&dialog, "page");
    QCOMPARE(page->count(), off_index + 1);
    QCOMPARE(page->itemText(off_index), QStringLiteral("---"));
    page->setCurrentIndex(off_index);
    QCOMPARE(f.image.schedule_page[0][0], tqz::kScheduleOff);
    // The entries off from the start show "---" too, and "日OFF" turns the day off.
    combo(&dialog, "pattern")->setCurrentIndex(3);
    QCOMPARE(page->currentIndex(), off_index);
    // These values go straight into the image, past the open dialog, whose combo still shows
    // "---". The proof that the button cleared the day is therefore the loop over the stored
    // values, not the combo.
    f.image.schedule_page[0][3] = 7;
    f.image.schedule_page[1][3] = 7;
    button(&dialog, "day_off")->click();
    QCOMPARE(page->currentIndex(), off_index);
    for (const std::int32_t value : f.image.schedule_page[0])
        QCOMPARE(value, tqz::kScheduleOff);
    QCOMPARE(f.image.schedule_page[1][3], 7);  // only the selected day
    QVERIFY(f.io.serial_frames.empty());       // nothing is sent
}

void PageDialogsTest::schedule_listing_of_a_day_with_pas_and_off()
{
    DialogFixture f;
    f.image.page_mode = 1;
    // The listing is filled while the dialog is built, so the day and its entries are prepared
    // first. Index 30 is day 31.
    f.page_choices.schedule_day = 30;
    f.image.schedule_hour[30][0] = 7;
    f.image.schedule_minute[30][0] = 30;
    f.image.schedule_page[30][0] = 11;
    f.image.schedule_page[30][1] = 128;  // PAS in 2-line mode
    // 127 is the last real page of 2-line mode, one below PAS, and must be listed as P128.
    f.image.schedule_page[30][8] = 127;
    ScheduleDialog dialog(f.context);
    const QStringList rows = dialog.listing()->texts();
    // The headings of the three columns, each over its field; then the 24 entries.
    QCOMPARE(rows.size(), 33);
    // Rows 0 to 8 are the headings, three for each column, so entry n is found at row 8 + n.
    for (int column = 0; column < 3; ++column)
        QCOMPARE(rows.mid(column * 3, 3), (QStringList{"時", "分", "ページ"}));
    QCOMPARE(rows[9], QStringLiteral("01 = 07:30 P012"));
    QCOMPARE(rows[10], QStringLiteral("02 = 01:00 PAS "));
    QCOMPARE(rows[11], QStringLiteral("03 = 02:00 --- "));
    QCOMPARE(rows[17], QStringLiteral("09 = 08:00 P128"));
    QCOMPARE(rows[32], QStringLiteral("24 = 23:00 --- "));
    const std::vector<ListingRow> placed = dialog.listing()->rows();
    const QFontMetrics metrics = dialog.listing()->fontMetrics();
    // Row positions are in listing units while font metrics are in pixels. A unit is a sixteenth
    // of the font height but at least one pixel: a height of 24 gives 1.5 pixels per unit.
    const double unit = std::max(1.0, metrics.height() / 16.0);
    for (int column = 0; column < 3; ++column) {
        // A column holds eight entries, so the columns begin at rows 9, 17 and 25; their page
        // headings are rows 2, 5 and 8.
        const int entry_x = placed[static_cast<std::size_t>(9 + column * 8)].at.x();
        const int heading_x = placed[static_cast<std::size_t>(column * 3 + 2)].at.x();  // "ページ"
        // The page field starts after the text "01 = 07:30 ", so the heading must stand that
        // text's width to the right of the entry. At 1.5 pixels per unit, a width of 90 pixels is
        // 60 units.
        QCOMPARE(heading_x,
                 entry_x + static_cast<int>(metrics.horizontalAdvance(QStringLiteral("01 = 07:30 ")) / unit));
    }
    // Changing the day refills the listing at once; day 1 was never edited, so its first entry
    // shows the defaults.
    combo(&dialog, "day")->setCurrentIndex(0);
    QCOMPARE(dialog.listing()->texts()[9], QStringLiteral("01 = 00:00 --- "));
}

void PageDialogsTest::all_days_run_sends_31_days_and_closes()
{
    DialogFixture f;
    f.device_stays_silent();
    f.image.page_mode = 1;
    // The very last entry of the run is set to PAS, so a run that stops early or shifts the days
    // by one is noticed.
    f.image.schedule_page[30][23] = 128;
    ScheduleDialog dialog(f.context);
    // A short period between the frames keeps the test quick; it must be set before the run
    // starts.
    dialog.set_run_period_ms(1);
    dialog.show();
    QStringList percents;
    // Connected before the click, so that no text the run writes into the percent box is missed.
    connect(dialog.percent_box(), &QLineEdit::textChanged,
            [&percents](const QString& text) { percents << text; });
    button(&dialog, "set_all")->click();
    QCOMPARE(f.ui.texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    // The click returns while the run is still going, and the dialog must not be closed by hand
    // until it has ended.
    QVERIFY(!button(&dialog, "close")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);  // closes itself when done
    QCOMPARE(f.io.serial_frames.size(), std::size_t{31});
    for (int day = 0; day < 31; ++day) {
        std::string groups = default_day();
        // 23 groups of 7 characters and the 4 digits of hour and minute come before the last page
        // field, so it starts at character 165.
        if (day == 30)
            groups.replace(23 * 7 + 4, 3, "PAS");
        QCOMPARE(f.io.serial_frames[static_cast<std::size_t>(day)],
                 "SD" + tqz::two_digits(day + 1) + groups + "\r\n");
    }
    // The division is in whole numbers, so 93.75 becomes 93 and the box never reaches 100. The
    // blank text written at the end follows it, which is why the figure is the last but one.
    QCOMPARE(percents[percents.size() - 2], QStringLiteral("93"));  // 30 × 100 / 32
    QCOMPARE(percents.last(), QStringLiteral("   "));
    QCOMPARE(f.link.bulk_busy, 0);
}

void PageDialogsTest::all_days_run_names_pages_the_device_cannot_hold()
{
    DialogFixture f;
    f.device_stays_silent();
    f.image.page_mode = 1;
    // Day index 2, entry index 12 and page index 200 appear in the message as day 03, pattern 13
    // and page 201, each one higher.
    f.image.schedule_page[2][12] = 200;  // page 201 of a 1-line file: sent as 000
    ScheduleDialog dialog(f.context);
    dialog.set_run_period_ms(1);
    dialog.show();
    // The first question is answered with No; the run must then stop before its own question, so
    // one box is all there is.
    f.ui.answers = {false};
    button(&dialog, "set_all")->click();
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QVERIFY(f.ui.boxes[0].question);
    QVERIFY(f.ui.boxes[0].text.find("スケジュール 日 03 パターン番号 13: ページ 201") != std::string::npos);
    QVERIFY(!dialog.bulk_running());
    QVERIFY(f.io.serial_frames.empty());
    // Yes goes on to the run's own question and the run.
    f.ui.clear();
    // The same dialog is used again: after No it has to stay open and ready to start a run.
    button(&dialog, "set_all")->click();
    QCOMPARE(f.ui.boxes.size(), std::size_t{2});
    QCOMPARE(f.ui.boxes[1].text, "本機が自動切換えでない事を確認してください");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 10000);
    QCOMPARE(f.io.serial_frames.size(), std::size_t{31});
    // Skipping "SD03" and 12 groups leads to entry 13: hour 12, minute 00, page 000. The page
    // field is thus the same as that of an off entry, which is what the question warns about.
    QCOMPARE(f.io.serial_frames[2].substr(4 + 12 * 7, 7), "1200000");
}

void PageDialogsTest::other_settings_set_buttons_data()
{
    // The name is the object name of the combo; its button has the same name with "set_" in front,
    // which the test builds from it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("frame");
    QTest::newRow("connector remote") << "connector_input" << 1 << "CIR";
    QTest::newRow("connector alarm") << "connector_input" << 0 << "CIA";
    QTest::newRow("power-on page 7") << "power_on_page" << 6 << "POSP007";
    // Index 256 is PAS because the fixture's image is in 1-line mode here; in 2-line mode it would
    // be 128.
    QTest::newRow("power-on PAS") << "power_on_page" << 256 << "POSPAS";
    QTest::newRow("page mode 1") << "page_mode" << 0 << "IDPM1";
    QTest::newRow("page mode 2") << "page_mode" << 1 << "IDPM2";
    QTest::newRow("font top small") << "font_size_top" << 0 << "CFSTS";
    QTest::newRow("font bottom large") << "font_size_bottom" << 2 << "CFSBL";
    // An offset counts from 0, so index 4 is sent as 004, whereas page index 6 is sent as page
    // 007.
    QTest::newRow("offset top 4") << "offset_top" << 4 << "IDOT004";
    QTest::newRow("offset bottom 100") << "offset_bottom" << 100 << "IDOB100";
    QTest::newRow("offset top 104") << "offset_top" << 104 << "IDOT104";
}

void PageDialogsTest::other_settings_set_buttons()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, frame);
    DialogFixture f;
    OtherSettingsDialog dialog(f.context);
    dialog.show();
    QComboBox* control = dialog.findChild<QComboBox*>(name);
    QVERIFY(control);
    control->setCurrentIndex(index);
    // QComboBox drops to -1 for an index beyond its list, so this catches a list that is too short
    // before the frame is compared.
    QCOMPARE(control->currentIndex(), index);
    dialog.findChild<QPushButton*>("set_" + name)->click();
    // The comparison is with the full list of frames, so choosing an entry in a combo must not
    // send anything by itself.
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{(frame + "\r\n").toStdString()});

    // The entries, and the video-loss group that is there but never shown.
    QCOMPARE(combo(&dialog, "connector_input")->itemText(0), QStringLiteral("ALARM "));
    QCOMPARE(combo(&dialog, "offset_bottom")->count(), 105);
    QCOMPARE(combo(&dialog, "offset_bottom")->itemText(104), QStringLiteral("104"));
    QCOMPARE(combo(&dialog, "font_size_top")->itemText(2), QStringLiteral("大"));
    QComboBox* video_loss = combo(&dialog, "video_loss_background");
    QCOMPARE(video_loss->itemText(1), QStringLiteral("Blue  "));
    QVERIFY(!video_loss->isVisible());
    QVERIFY(!video_loss->isEnabled());
}

// The values are stored indexes, and -1 in shown_after means that the combo shows no selection.
void PageDialogsTest::other_settings_page_mode_change_data()
{
    QTest::addColumn<int>("from_mode");
    QTest::addColumn<int>("power_on");  // stored before and after
    QTest::addColumn<int>("power_on_after");
    QTest::addColumn<int>("shown_after");  // the power-on combo's selection
    QTest::addColumn<int>("schedule");
    QTest::addColumn<int>("schedule_after");
    // PAS is the page count of the mode, so it moves between 256 and 128 when the mode changes.
    QTest::newRow("PAS to 2-line") << 0 << 256 << 128 << 128 << 256 << 128;
    QTest::newRow("PAS to 1-line") << 1 << 128 << 256 << 256 << 128 << 256;
    QTest::newRow("page 7 either way") << 0 << 6 << 6 << 6 << 6 << 6;
    // Page 200 doesn't exist in 2-line mode, but its value 199 can't be confused with PAS there.
    // It is kept without being shown, and returns with 1-line mode.
    QTest::newRow("page 200 to 2-line") << 0 << 199 << 199 << -1 << 199 << 199;
    QTest::newRow("page 200 back") << 1 << 199 << 199 << 199 << 199 << 199;
    // Page 129 is stored as 128, which is PAS in 2-line mode. It therefore swaps places with 256,
    // a value the 2-line list doesn't have, and the way back restores 128.
    QTest::newRow("page 129 to 2-line") << 0 << 128 << 256 << -1 << 128 << 256;
    QTest::newRow("page 129 back") << 1 << 256 << 128 << 128 << 256 << 128;
    // Off is 257 in both modes, so it must pass through the change untouched.
    QTest::newRow("off to 2-line") << 0 << 0 << 0 << 0 << 257 << 257;
    QTest::newRow("off to 1-line") << 1 << 0 << 0 << 0 << 257 << 257;
}

void PageDialogsTest::other_settings_page_mode_change()
{
    QFETCH(int, from_mode);
    QFETCH(int, power_on);
    QFETCH(int, power_on_after);
    QFETCH(int, shown_after);
    QFETCH(int, schedule);
    QFETCH(int, schedule_after);
    DialogFixture f;
    f.image.page_mode = from_mode;
    f.image.power_on_page = power_on;
    f.image.display_page = power_on;
    f.image.schedule_page[9][9] = schedule;
    // Index 200 lies beyond the 128 pages of 2-line mode, so the change to that mode must take the
    // selection back to 0, while the change to 1-line mode leaves it.
    f.page_choices.selected_page = 200;
    OtherSettingsDialog dialog(f.context);
    dialog.show();
    // Choosing the mode in the combo converts the stored values at once, before any Set button is
    // pressed.
    combo(&dialog, "page_mode")->setCurrentIndex(1 - from_mode);
    QCOMPARE(f.image.page_mode, 1 - from_mode);
    QCOMPARE(f.image.power_on_page, power_on_after);
    // The display page, which the file does not keep, goes back to page 1 when the new mode
    // lacks it; PAS stays PAS.
    QCOMPARE(f.image.display_page, shown_after < 0 ? 0 : power_on_after);
    QCOMPARE(f.image.schedule_page[9][9], schedule_after);
    QComboBox* power_on_combo = combo(&dialog, "power_on_page");
    // This is the page count of the new mode, after the change.
    const int count = from_mode == 0 ? 128 : 256;
    QCOMPARE(power_on_combo->count(), count + 1);
    QCOMPARE(power_on_combo->itemText(count), QStringLiteral("PAS"));
    QCOMPARE(power_on_combo->currentIndex(), shown_after);
    QCOMPARE(f.page_choices.selected_page, from_mode == 0 ? 0 : 200);
    QCOMPARE(f.image.data_present, 1);
    // Set sends what the send-all run sends for the stored value, also a page the mode lacks.
    button(&dialog, "set_power_on_page")->click();
    // One frame in all also proves that the mode change itself sent nothing.
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{tqz::power_on_page_command(f.image)});
}

void PageDialogsTest::glyph_insertion_frames_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("page_mode");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("registration");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("frame");
    QTest::newRow("small") << 0 << 0 << 0 << 4 << 2 << "G005P001I03";
    // The last entry of each list is tried: a small glyph has 256 numbers and 28 positions, a
    // medium one 160 and 21, a large one 70 and 14.
    QTest::newRow("small, last") << 0 << 0 << 255 << 255 << 27 << "G256P256I28";
    QTest::newRow("medium") << 1 << 0 << 9 << 159 << 20 << "G160P010I21";
    QTest::newRow("large") << 2 << 0 << 1 << 69 << 13 << "G070P002I14";
    // In 2-line mode every page has a line A and a line B, so index 3 is labelled 002B. The frame
    // carries the line number, P004, and not the page number of the label.
    QTest::newRow("2-line 002B") << 0 << 1 << 3 << 0 << 0 << "G001P004I01";
}

void PageDialogsTest::glyph_insertion_frames()
{
    QFETCH(int, size);
    QFETCH(int, page_mode);
    QFETCH(int, line);
    QFETCH(int, registration);
    QFETCH(int, position);
    QFETCH(QString, frame);
    DialogFixture f;
    f.image.page_mode = page_mode;
    // The size is read when the dialog is built and decides how long the number and position lists
    // are.
    f.page_choices.insert_glyph_size = size;
    GlyphInsertionDialog dialog(f.context);
    dialog.show();
    QCOMPARE(combo(&dialog, "registration")->count(), GlyphInsertionDialog::registrations(size));
    QCOMPARE(combo(&dialog, "position")->count(), GlyphInsertionDialog::positions(size));
    combo(&dialog, "page")->setCurrentIndex(line);
    combo(&dialog, "registration")->setCurrentIndex(registration);
    combo(&dialog, "position")->setCurrentIndex(position);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{(frame + "\r\n").toStdString()});
    // Each combo stores its zero-based index, while the frame carries the index plus one.
    QCOMPARE(f.page_choices.selected_page, line);
    QCOMPARE(f.image.glyph_index, registration);
    QCOMPARE(f.image.insert_position, position);
    if (page_mode == 1)
        QCOMPARE(combo(&dialog, "page")->currentText(), QStringLiteral("002B"));
    // It tells that the program's copy of the title stays as it is.
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("note"))->text().contains(QStringLiteral("読み込んで")));
}

void PageDialogsTest::glyph_insertion_lists_follow_the_size()
{
    DialogFixture f;
    // Both values fit the small size the dialog opens with, and neither fits the large one: 99 is
    // beyond 70 numbers and 19 beyond 14 positions.
    f.image.glyph_index = 99;
    f.image.insert_position = 19;
    GlyphInsertionDialog dialog(f.context);
    dialog.show();
    QComboBox* size = combo(&dialog, "size");
    QComboBox* numbers = combo(&dialog, "registration");
    QComboBox* positions = combo(&dialog, "position");
    QCOMPARE(numbers->currentText(), QStringLiteral("100"));
    QCOMPARE(positions->currentText(), QStringLiteral("20"));

    // To large: 70 numbers and 14 positions; 100 and 20 are not among them, so both go back
    // to the first entry, and Set sends what the combos show.
    size->setCurrentIndex(2);
    QCOMPARE(f.page_choices.insert_glyph_size, 2);
    QCOMPARE(numbers->count(), 70);
    QCOMPARE(numbers->itemText(69), QStringLiteral("070"));
    QCOMPARE(positions->count(), 14);
    QCOMPARE(numbers->currentText(), QStringLiteral("001"));
    QCOMPARE(positions->currentText(), QStringLiteral("01"));
    // The image must go back to 0 together with the combos, or it would keep a choice that the
    // operator no longer sees.
    QCOMPARE(f.image.glyph_index, 0);
    QCOMPARE(f.image.insert_position, 0);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"G001P001I01\r\n"});
    f.io.serial_frames.clear();
    // Number 5 and position 3 exist in all three sizes, so they can be followed through the
    // changes below.
    numbers->setCurrentIndex(4);
    positions->setCurrentIndex(2);
    button(&dialog, "set")->click();
    QCOMPARE(f.io.serial_frames, std::vector<std::string>{"G005P001I03\r\n"});

    // To medium and small: the lists grow and the choices stay.
    size->setCurrentIndex(1);
    QCOMPARE(numbers->count(), 160);
    QCOMPARE(positions->count(), 21);
    QCOMPARE(numbers->currentText(), QStringLiteral("005"));
    QCOMPARE(positions->currentText(), QStringLiteral("03"));
    size->setCurrentIndex(0);
    QCOMPARE(numbers->count(), 256);
    QCOMPARE(positions->count(), 28);

    // A registration number left by the glyph dialogs beyond the size's list: no selection.
    f.image.glyph_index = 200;
    f.page_choices.insert_glyph_size = 2;
    GlyphInsertionDialog large(f.context);
    QCOMPARE(combo(&large, "size")->currentIndex(), 2);
    QCOMPARE(combo(&large, "registration")->currentIndex(), -1);
    f.ui.clear();
    button(&large, "set")->click();
    // The one frame is the earlier G005P001I03; the refused Set has added none.
    QCOMPARE(f.io.serial_frames.size(), std::size_t{1});
    QCOMPARE(f.ui.texts(), std::vector<std::string>{"外字登録番号を選択してください。"});
    // Opened on medium, 21 positions.
    f.page_choices.insert_glyph_size = 1;
    GlyphInsertionDialog medium(f.context);
    QCOMPARE(combo(&medium, "position")->count(), 21);
    QCOMPARE(combo(&medium, "position")->itemText(20), QStringLiteral("21"));
}

// QTEST_MAIN supplies main with the QApplication that widgets need. The moc file is included
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PageDialogsTest)
#include "page_dialogs_test.moc"
