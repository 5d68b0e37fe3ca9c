// The glyph dialogs in process on a fake link: painting and erasing with the mouse, the
// editor's transfers and the glyph that comes back, the list's pages, editor, runs and
// bitmap export.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

#include "dialog_fixture.h"
#include "glyph_gui.h"
#include "core/glyphs/bmp_writer.h"
#include "gui/glyphs/glyph_about_dialog.h"
#include "gui/glyphs/glyph_editor_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "core/glyphs/glyph_picture.h"
#include "core/glyphs/glyph_transfer.h"
#include "gui/glyphs/pixel_view.h"
#include "core/link/command_link.h"

using tqz::GlyphSize;
using namespace glyph_gui;

namespace {

// Copies the stored glyph out of the image, so a text taken before an action can be compared with
// one taken after it. The index counts from 0, while the numbers on screen and in the GR command
// count from 1: index 26 is registration 027.
std::string slot_text(const tqz::ConfigImage& image, GlyphSize size, int index)
{
    const std::span<const char> slot = tqz::glyph_slot(image, size, index);
    return std::string(slot.begin(), slot.end());
}

// The work buffer serves all three sizes, so only the first digits belong to the glyph being
// edited. Cut to that length, it compares directly with slot_text for the same size.
std::string work_text(const tqz::ConfigImage& image, GlyphSize size)
{
    return std::string(image.glyph_work.begin(), image.glyph_work.begin() + tqz::glyph_geometry(size).digits);
}

// Finds a button by its object name, not its label. The result is null if the dialog has no such
// button; the abort test checks for that, the others use the pointer at once.
QPushButton* button(QWidget* dialog, const char* name)
{
    return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Opened without the Text flag, so the bytes come back untranslated and can be compared with
// encode_bmp exactly. A file that cannot be opened and an empty one both give an empty string.
std::string read_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

}  // namespace

// Needed for QTest to carry the size in a QVariant, from addColumn through to QFETCH. The macro
// has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(GlyphSize)

class GlyphDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // These tests close their dialogs, often the only window showing. By default Qt would then ask
    // the application to quit, which could disturb the event loops of later tests.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Qt Test pairs this with the slot of the same name without _data: it runs first, and the test
    // then runs once for each row, with a fresh fixture each time.
    void editor_paints_and_erases_with_the_mouse_data();
    void editor_paints_and_erases_with_the_mouse();
    void editor_undoes_and_redoes_strokes_clear_and_conversion();
    void editor_registers_and_shows_the_glyph_read();
    void editor_refuses_a_read_to_the_broadcast_address();
    void editor_close_forgets_the_outstanding_read();
    void list_pages_show_their_glyphs_and_numbers();
    void list_double_click_edits_that_registration();
    void double_click_during_a_run_is_ignored();
    void progress_follows_the_registrations_reached();
    void abort_ends_a_glyph_run_after_its_reply();
    void close_during_a_run_ends_it();
    void cell_bitmap_is_the_cells_picture();
    void list_files_from_the_dialog();
    void about_box();
};

void GlyphDialogsTest::editor_paints_and_erases_with_the_mouse_data()
{
    QTest::addColumn<GlyphSize>("size");
    QTest::newRow("large") << GlyphSize::large;
    QTest::newRow("medium") << GlyphSize::medium;
    QTest::newRow("small") << GlyphSize::small;
}

// Left button held paints every cell it crosses, right button held erases; the outer ring is
// not for the mouse; what lights up on the screen is the cell the mouse was over.
void GlyphDialogsTest::editor_paints_and_erases_with_the_mouse()
{
    QFETCH(GlyphSize, size);
    DialogFixture f;
    // The current registration is set before the editor is built, here and in the tests below,
    // because the editor takes it from the image.
    f.image.glyph_index = 3;
    GlyphEditorDialog editor(f.context, size);
    editor.show();
    PixelView* grid = editor.grid();
    // Rows and columns run from 0 to last, so last - 1 is the outermost line the mouse may still
    // paint.
    const int last = tqz::glyph_geometry(size).pixels - 1;

    // One stroke with the button held throughout. It leaves the grid at (-30, -30) and returns at
    // (2, 4), so painting has to survive an excursion outside; it ends in row 0, which must stay
    // dark.
    stroke(grid, Qt::LeftButton, pixel_centre(size, 2, 1),
           {pixel_centre(size, 2, 2), pixel_centre(size, 2, 3), QPoint(-30, -30), pixel_centre(size, 2, 4),
            pixel_centre(size, last - 1, last - 1), pixel_centre(size, 0, 5)});
    // Erases one pixel in the middle of the painted row. Its neighbours (2, 2) and (2, 4) are
    // checked as still lit, so an erase that took too much would show.
    stroke(grid, Qt::RightButton, pixel_centre(size, 2, 3), {});
    QTest::mouseClick(grid, Qt::LeftButton, {}, pixel_centre(size, 0, 0));  // the outer ring

    // A view of the work buffer and not a copy, cut to the digits of this size as glyph_pixel
    // needs for the row and column arithmetic.
    const std::span<const char> work(f.image.glyph_work.data(),
                                     static_cast<std::size_t>(tqz::glyph_geometry(size).digits));
    for (const auto& [row, column, lit] :
         std::initializer_list<std::tuple<int, int, bool>>{{2, 1, true},
                                                           {2, 2, true},
                                                           {2, 3, false},
                                                           {2, 4, true},
                                                           {last - 1, last - 1, true},
                                                           {0, 5, false},
                                                           {0, 0, false}}) {
        QCOMPARE(tqz::glyph_pixel(work, size, row, column), lit);
        // The same cell is looked up twice, in the digits and in the drawn picture, so a row and
        // column exchanged on only one of the two ways fails here.
        const tqz::Rgb shown = grid->picture().at(pixel_centre(size, row, column).x(),
                                                  pixel_centre(size, row, column).y());
        QCOMPARE(shown == tqz::kWhite, lit);
    }
    QCOMPARE(slot_text(f.image, size, 3), work_text(f.image, size));  // stored at once
    QCOMPARE(f.glyphs.state.glyph_modified, 1);
    QVERIFY(tqz::glyphs_unsaved(f.image, size));
    // Editing is local: no frame goes to the device until a transfer button is pressed.
    QVERIFY(f.io.serial_frames.empty());
}

// Ctrl+Z takes back one stroke, one buffer clear or one derivation of the other sizes, in the
// store too; Ctrl+Shift+Z does it again.
void GlyphDialogsTest::editor_undoes_and_redoes_strokes_clear_and_conversion()
{
    DialogFixture f;
    f.image.glyph_index = 2;
    GlyphEditorDialog editor(f.context, GlyphSize::large);
    editor.show();
    QAction* undo = editor.findChild<QAction*>(QStringLiteral("undo"));
    QAction* redo = editor.findChild<QAction*>(QStringLiteral("redo"));
    QVERIFY(undo && redo);
    QCOMPARE(undo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
    QVERIFY(!undo->isEnabled());

    // The three texts are snapshots of the history's states: before any stroke, after the first
    // and after the second. Every undo and redo below is measured against them.
    const std::string empty = work_text(f.image, GlyphSize::large);
    stroke(editor.grid(), Qt::LeftButton, pixel_centre(GlyphSize::large, 3, 3),
           {pixel_centre(GlyphSize::large, 3, 4), pixel_centre(GlyphSize::large, 3, 5)});
    const std::string one = work_text(f.image, GlyphSize::large);
    stroke(editor.grid(), Qt::LeftButton, pixel_centre(GlyphSize::large, 9, 9), {});
    const std::string two = work_text(f.image, GlyphSize::large);
    // A click on a lit pixel changes nothing and makes no step.
    stroke(editor.grid(), Qt::LeftButton, pixel_centre(GlyphSize::large, 9, 9), {});
    QCOMPARE(editor.history()->count(), 2);
    // Without this the comparisons below could pass with strokes that had painted nothing.
    QVERIFY(one != empty && two != one);

    undo->trigger();
    QCOMPARE(work_text(f.image, GlyphSize::large), one);
    // Undo has to put back the work buffer, the store and the picture alike; each is checked,
    // since restoring only one would leave the editor showing a glyph other than the one stored.
    QCOMPARE(slot_text(f.image, GlyphSize::large, 2), one);
    QVERIFY(editor.grid()->picture().at(pixel_centre(GlyphSize::large, 9, 9).x(),
                                        pixel_centre(GlyphSize::large, 9, 9).y()) != tqz::kWhite);
    undo->trigger();
    QCOMPARE(slot_text(f.image, GlyphSize::large, 2), empty);
    // Two steps were taken back, so two redo steps lead from the empty glyph through one to two.
    redo->trigger();
    redo->trigger();
    QCOMPARE(slot_text(f.image, GlyphSize::large, 2), two);

    // The buffer clear (asked, Yes) and its undo.
    f.ui.answers.push_back(true);
    // The answer is queued before the click because the question is put and answered inside
    // click(), before it returns.
    button(&editor, "clear")->click();
    QCOMPARE(slot_text(f.image, GlyphSize::large, 2), empty);
    undo->trigger();
    QCOMPARE(slot_text(f.image, GlyphSize::large, 2), two);
    QCOMPARE(f.glyphs.state.glyph_modified, 1);  // a later clear asks again

    // The other sizes' derivation, undone in their stores (which held other glyphs).
    for (GlyphSize other : {GlyphSize::small, GlyphSize::medium}) {
        // F lights all four pixels of a digit, so these stores start fully lit. A glyph derived
        // from the few strokes in the large one is bound to differ, and the old contents are
        // recognisable when undo brings them back.
        const std::span<char> slot = tqz::glyph_slot(f.image, other, 2);
        std::fill(slot.begin(), slot.end(), 'F');
    }
    const std::string small_before = slot_text(f.image, GlyphSize::small, 2);
    const std::string medium_before = slot_text(f.image, GlyphSize::medium, 2);
    f.ui.answers.push_back(true);
    // One click rewrites both the small and the medium store, yet it is a single step: the one
    // undo below has to restore the two together.
    button(&editor, "other_sizes")->click();
    QVERIFY(slot_text(f.image, GlyphSize::small, 2) != small_before);
    tqz::set_glyphs_unsaved(f.image, GlyphSize::small, false);  // as after a save of the list
    undo->trigger();
    QCOMPARE(slot_text(f.image, GlyphSize::small, 2), small_before);
    QCOMPARE(slot_text(f.image, GlyphSize::medium, 2), medium_before);
    // Undoing the derivation must not reach back into the strokes of the glyph it was derived
    // from.
    QCOMPARE(slot_text(f.image, GlyphSize::large, 2), two);
    QVERIFY(tqz::glyphs_unsaved(f.image, GlyphSize::small));  // the file no longer holds the store
    QVERIFY(f.io.serial_frames.empty());
}

void GlyphDialogsTest::editor_registers_and_shows_the_glyph_read()
{
    DialogFixture f;
    f.image.glyph_index = 26;
    GlyphEditorDialog editor(f.context, GlyphSize::large);
    editor.show();
    QCOMPARE(editor.findChild<QComboBox*>(QStringLiteral("number"))->currentText(), QStringLiteral("27"));
    QTest::mouseClick(editor.grid(), Qt::LeftButton, {}, pixel_centre(GlyphSize::large, 1, 1));
    button(&editor, "register")->click();
    QCOMPARE(f.ui.texts(), std::vector<std::string>{"本機が自動切換えでない事を確認してください"});
    // The frame carries the registration as three digits counted from 1, so index 26 goes out as
    // 027, and then the whole work buffer with the pixel just painted.
    QCOMPARE(f.io.serial_frames.back(), "GRL027" + work_text(f.image, GlyphSize::large) + "\r\n");
    f.serial_reply("GO\r\n");

    button(&editor, "read_number")->click();
    // A read names the glyph by character code, not by number. Index 0 is A365, and a JIS row ends
    // at 7E, so indexes 0 to 25 fill A365 to A37E and index 26 opens the next row at A421.
    QCOMPARE(f.io.serial_frames.back(), std::string("RFBMLA421\r\n"));
    // 576 hex digits of four pixels each make 2304 pixels, a square of 48 by 48. With F
    // throughout, every pixel is lit.
    const std::string glyph(576, 'F');
    f.serial_reply(tqz::glyph_reply(GlyphSize::large, 0xA421, glyph));
    QCOMPARE(slot_text(f.image, GlyphSize::large, 26), glyph);
    QCOMPARE(editor.grid()->picture().at(240, 100), tqz::kWhite);  // drawn as it came

    editor.findChild<QLineEdit*>(QStringLiteral("sample"))->setText(QStringLiteral("Ａ"));
    // The sample is kept in Shift_JIS, where the full-width A is 82 60, but it is requested by its
    // JIS code: the same character becomes 2341 in the frame below.
    QCOMPARE(f.glyphs.state.sample_char, std::string("\x82\x60"));
    button(&editor, "read_sample")->click();
    QCOMPARE(f.io.serial_frames.back(), std::string("RFBML2341\r\n"));
}

void GlyphDialogsTest::editor_refuses_a_read_to_the_broadcast_address()
{
    DialogFixture f;
    f.use_serial(1, 5);
    GlyphEditorDialog editor(f.context, GlyphSize::small);
    editor.show();
    auto* slave = editor.findChild<QComboBox*>(QStringLiteral("slave_address"));
    // The box's index is the address itself, as index 5 and the prefix 05 show further down; 32 is
    // the entry for all slaves at once.
    slave->setCurrentIndex(32);
    QCOMPARE(slave->currentText(), QStringLiteral("Bloadcast"));
    button(&editor, "read_number")->click();
    button(&editor, "read_sample")->click();
    QVERIFY(f.io.serial_frames.empty());
    // Counts one refusal for each of the two read buttons. The refusal also comes before the
    // transfer is marked busy, or the next read would find the link occupied.
    QCOMPARE(f.ui.count(tqz::kBroadcastReadRefused), 2);
    QCOMPARE(f.link.glyph_transfer_busy, 0);
    slave->setCurrentIndex(5);
    button(&editor, "read_number")->click();
    // With a single slave chosen the same button works again, so the refusal leaves nothing
    // behind. The address goes in front of the command as two digits.
    QCOMPARE(f.io.serial_frames.back(), std::string("05RFBMSA365\r\n"));
}

// A reply that comes after its editor closed lands nowhere, whichever registration is
// current by then.
void GlyphDialogsTest::editor_close_forgets_the_outstanding_read()
{
    DialogFixture f;
    GlyphListDialog list(f.context, GlyphSize::medium);
    list.show();
    {
        // The inner block makes sure the editor is destroyed, not merely hidden, before the late
        // reply arrives.
        f.image.glyph_index = 2;
        GlyphEditorDialog editor(f.context, GlyphSize::medium, &list);
        editor.show();
        button(&editor, "read_number")->click();
        QCOMPARE(f.link.glyph_transfer_busy, 1);
        button(&editor, "close")->click();
    }
    // Closing gives the link back at once, without waiting for the reply, so the list or another
    // editor can start a transfer.
    QCOMPARE(f.link.glyph_transfer_busy, 0);
    f.image.glyph_index = 7;  // another editor opened meanwhile
    // A367 is the code of index 2, the glyph that was asked for, while the current index is now 7.
    // Both slots are checked below: the reply must follow neither its own code nor the current
    // registration.
    const tqz::DispatchResult late = f.serial_reply(
        tqz::glyph_reply(GlyphSize::medium, 0xA367, std::string(256, 'F')));
    QCOMPARE(late.kind, tqz::ReplyKind::glyph_not_asked);
    QCOMPARE(slot_text(f.image, GlyphSize::medium, 7), std::string(256, '0'));
    QCOMPARE(slot_text(f.image, GlyphSize::medium, 2), std::string(256, '0'));
}

void GlyphDialogsTest::list_pages_show_their_glyphs_and_numbers()
{
    DialogFixture f;
    f.glyphs.state.glyph_page = 11;  // left so by the small list: the medium list starts at 0
    // Marks index 33, the second glyph of page 2 when pages hold 16 (32 to 47), so it must appear
    // in cell 1.
    tqz::glyph_slot(f.image, GlyphSize::medium, 33)[0] = 'F';
    GlyphListDialog list(f.context, GlyphSize::medium);
    list.show();
    // The page number is shared by the lists of all sizes. Medium has ten pages, 0 to 9, so 11 is
    // out of its range.
    QCOMPARE(f.glyphs.state.glyph_page, 0);
    auto* page = list.findChild<QComboBox*>(QStringLiteral("page"));
    QCOMPARE(page->count(), 10);
    QCOMPARE(page->itemText(0), QStringLiteral("No.  1～ 16"));
    QCOMPARE(page->itemText(9), QStringLiteral("No.145～160"));
    page->setCurrentIndex(2);
    QCOMPARE(f.glyphs.state.glyph_page, 2);
    QCOMPARE(list.number_box(0)->text(), QStringLiteral("No.33"));
    QCOMPARE(list.number_box(15)->text(), QStringLiteral("No.48"));
    const tqz::PixelBuffer expected = tqz::draw_glyph_picture(
        tqz::glyph_slot(std::as_const(f.image), GlyphSize::medium, 33), GlyphSize::medium);
    // Compares every pixel with the core's own drawing. The next line guards against two equally
    // blank pictures, since the first digit is F.
    QVERIFY(list.cell(1)->picture().pixels == expected.pixels);
    QCOMPARE(list.cell(1)->picture().at(0, 0), tqz::kWhite);
    QCOMPARE(list.cell(1)->size(), QSize(64, 64));

    GlyphListDialog large(f.context, GlyphSize::large);
    QCOMPARE(large.findChild<QComboBox*>(QStringLiteral("page"))->itemText(1), QStringLiteral("No.15～28"));
    // Page 2 is within the large list's range and is therefore kept. With 14 glyphs to a page its
    // last cell is 2 * 14 + 14 = 42.
    QCOMPARE(large.number_box(13)->text(), QStringLiteral("No.42"));  // page 2 is the large list's too
}

void GlyphDialogsTest::list_double_click_edits_that_registration()
{
    DialogFixture f;
    f.glyphs.state.glyph_page = 1;
    GlyphListDialog list(f.context, GlyphSize::small);
    list.show();
    QString number;
    {
        // Has to exist before the double-click: the editor is modal, so mouseDClick returns only
        // after it has closed, and the function given here runs in between. A QVERIFY failing
        // inside leaves just that function, hence the check of fired() afterwards.
        ModalWatch watch(&list, [&](QDialog* dialog) {
            auto* editor = qobject_cast<GlyphEditorDialog*>(dialog);
            QVERIFY(editor);
            number = editor->findChild<QComboBox*>(QStringLiteral("number"))->currentText();
            QTest::mouseClick(editor->grid(), Qt::LeftButton, {}, pixel_centre(GlyphSize::small, 1, 1));
            // Replies belong to the window on top: the editor while it is open, and the list again
            // once it has closed.
            QCOMPARE(f.reply_windows.current(), editor);
        });
        QTest::mouseDClick(list.cell(3), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(watch.fired());
    }
    QCOMPARE(number, QStringLiteral("020"));  // page 1, cell 3: registration 16 + 4
    QCOMPARE(f.reply_windows.current(), &list);
    // The list draws each glyph pixel as 2 by 2 screen pixels, so the painted pixel (1, 1) begins
    // at (2, 2).
    QCOMPARE(list.cell(3)->picture().at(2, 2), tqz::kWhite);  // the page shows the edit
}

// A double-click during a run does not move the run's registration: nothing is skipped or
// read twice.
void GlyphDialogsTest::double_click_during_a_run_is_ignored()
{
    DialogFixture f;
    GlyphListDialog list(f.context, GlyphSize::large);
    list.set_run_periods(5, 5);
    list.show();
    button(&list, "read_all")->click();
    // The run advances on timers, so the test has to let the event loop turn. qWaitFor does that
    // and gives up after 2000 ms.
    QVERIFY(QTest::qWaitFor([&] { return f.io.serial_frames.size() == 1; }, 2000));
    f.serial_reply(tqz::glyph_reply(GlyphSize::large, 0xA365, std::string(576, '1')));
    QVERIFY(QTest::qWaitFor([&] { return f.io.serial_frames.size() == 2; }, 2000));
    {
        ModalWatch watch(&list, [](QDialog*) {});
        QTest::mouseDClick(list.cell(9), Qt::LeftButton, {}, QPoint(5, 5));
        // Leaves time for an editor that might be opened from the event loop instead of directly
        // in the double-click.
        QTest::qWait(30);
        QVERIFY(!watch.fired());
    }
    // The first reply moved the run from 0 to 1. Had the double-click on cell 9 been obeyed, the
    // index would be 9, and the reply to the request for A366 would be stored under the wrong
    // registration.
    QCOMPARE(f.image.glyph_index, 1);
    QCOMPARE(f.io.serial_frames.back(), std::string("RFBMLA366\r\n"));
    f.serial_reply(tqz::glyph_reply(GlyphSize::large, 0xA366, std::string(576, '2')));
    QVERIFY(QTest::qWaitFor([&] { return f.io.serial_frames.size() == 3; }, 2000));
    QCOMPARE(f.io.serial_frames.back(), std::string("RFBMLA367\r\n"));
    QCOMPARE(slot_text(f.image, GlyphSize::large, 1), std::string(576, '2'));
    // 2 is 0010 in binary, so the third pixel of each four is lit; at two screen pixels each it
    // starts at x = 4.
    QCOMPARE(list.cell(1)->picture().at(4, 0), tqz::kWhite);  // the list shows what came ("2": pixel 2 of 4)
}

// The bar shows the registrations read, however many ticks a slow device takes.
void GlyphDialogsTest::progress_follows_the_registrations_reached()
{
    DialogFixture f;
    GlyphListDialog list(f.context, GlyphSize::large);
    list.set_run_periods(5, 5);
    list.show();
    QCOMPARE(list.progress_bar()->maximum(), 70);
    button(&list, "read_all")->click();
    QTest::qWait(150);  // many ticks, no reply
    // A read run asks for one glyph at a time and sends the next request only after the reply.
    QCOMPARE(f.io.serial_frames.size(), std::size_t{1});
    QCOMPARE(list.progress_bar()->value(), 0);
    QCOMPARE(list.percent_box()->text(), QStringLiteral(" 00.0"));
    for (int index = 0; index < 35; ++index) {
        // Each reply waits for its request to go out, because a glyph that nobody has asked for is
        // rejected and would not move the run on.
        QVERIFY(QTest::qWaitFor(
            [&] { return f.io.serial_frames.size() == static_cast<std::size_t>(index + 1); }, 2000));
        f.serial_reply(tqz::glyph_reply(GlyphSize::large, *tqz::glyph_device_code(GlyphSize::large, index),
                                        std::string(576, '0')));
    }
    QVERIFY(QTest::qWaitFor([&] { return list.progress_bar()->value() == 35; }, 2000));
    // 35 of 70 registrations is 50.0 percent.
    QCOMPARE(list.percent_box()->text(), QStringLiteral(" 50.0"));
}

// 中止 during a read: the run ends once the glyph it asked for has come, and asks for no more.
void GlyphDialogsTest::abort_ends_a_glyph_run_after_its_reply()
{
    DialogFixture f;
    GlyphListDialog list(f.context, GlyphSize::large);
    list.set_run_periods(5, 5);
    list.show();
    QPushButton* abort = button(&list, "abort");
    QVERIFY(abort);
    QVERIFY(!abort->isEnabled());
    button(&list, "read_all")->click();
    // Enabled within the click itself, before the first frame goes out, so a run can be stopped
    // from its very beginning.
    QVERIFY(abort->isEnabled());
    QVERIFY(QTest::qWaitFor([&] { return f.io.serial_frames.size() == 1; }, 2000));
    abort->click();
    QTest::qWait(50);
    QVERIFY(list.glyph_run_active());  // the glyph asked for is still owed
    f.serial_reply(tqz::glyph_reply(GlyphSize::large, 0xA365, std::string(576, '1')));
    QVERIFY(QTest::qWaitFor([&] { return !list.glyph_run_active(); }, 2000));
    QTest::qWait(50);
    // The second wait would give a run still alive time to ask for another glyph; the count stays
    // at the one request made before the abort.
    QCOMPARE(f.io.serial_frames.size(), std::size_t{1});
    QCOMPARE(f.link.glyph_bulk, 0);
    QVERIFY(!abort->isEnabled());
    // The glyph that was owed is stored like any other, so aborting loses nothing already
    // requested.
    QCOMPARE(slot_text(f.image, GlyphSize::large, 0), std::string(576, '1'));
    QVERIFY(list.isVisible());
}

void GlyphDialogsTest::close_during_a_run_ends_it()
{
    DialogFixture f;
    GlyphListDialog list(f.context, GlyphSize::small);
    list.set_run_periods(5, 5);
    list.show();
    button(&list, "register_all")->click();
    // No reply is given here, yet several frames go out: registering, unlike reading, does not
    // wait for the device between glyphs.
    QVERIFY(QTest::qWaitFor([&] { return f.io.serial_frames.size() >= 3; }, 2000));
    QVERIFY(button(&list, "close")->isEnabled());
    button(&list, "register_all")->click();  // a second start is refused
    button(&list, "close")->click();
    QVERIFY(!list.isVisible());
    QVERIFY(!list.glyph_run_active());
    QCOMPARE(f.link.glyph_bulk, 0);
    const std::size_t sent = f.io.serial_frames.size();
    QTest::qWait(50);
    // Unchanged after a further wait, so no timer of the run outlives the closed dialog.
    QCOMPARE(f.io.serial_frames.size(), sent);
    QVERIFY(f.image.glyph_index > 0);  // left where the run had got to
}

// A right double-click saves the cell's picture as shown: the core's bitmap of that glyph.
void GlyphDialogsTest::cell_bitmap_is_the_cells_picture()
{
    DialogFixture f;
    f.glyphs.state.glyph_page = 1;
    // An A in every third digit gives an uneven pattern, so a picture that is shifted or mirrored
    // would not match.
    for (std::size_t i = 0; i < 256; i += 3)
        tqz::glyph_slot(f.image, GlyphSize::medium, 19)[i] = 'A';
    GlyphListDialog list(f.context, GlyphSize::medium);
    list.show();
    const QString base = f.dir.filePath(QStringLiteral("cell"));
    // The chosen name has no extension. The program adds .bmp itself, which is why the overwrite
    // question further down is its own business and not the file dialog's.
    f.ui.file_answers = {base};
    QTest::mouseDClick(list.cell(3), Qt::RightButton, {}, QPoint(30, 30));
    QCOMPARE(f.ui.file_dialogs.size(), std::size_t{1});
    // Page 1, cell 3 is index 16 + 3 = 19, shown as 020 both in the title and in the proposed
    // name.
    QCOMPARE(f.ui.file_dialogs[0].title, QStringLiteral("中文字外字登録番号020をbmpファイルで保存"));
    QCOMPARE(f.ui.file_dialogs[0].proposed_name, QStringLiteral("gm020.bmp"));
    QCOMPARE(f.ui.file_dialogs[0].filters, QStringLiteral("データ(*.bmp);;すべて(*.*)"));
    const tqz::PixelBuffer picture = tqz::draw_glyph_picture(
        tqz::glyph_slot(std::as_const(f.image), GlyphSize::medium, 19), GlyphSize::medium);
    QCOMPARE(read_file(base + QStringLiteral(".bmp")), tqz::encode_bmp(picture));
    QVERIFY(f.ui.boxes.empty());

    // "cell" again: the dialog saw no file "cell", the program asks about cell.bmp; No shows
    // the dialog again (cancelled here) and leaves the file as it was.
    {
        QFile kept(base + QStringLiteral(".bmp"));
        // The short block closes the file before the next double-click, so its contents are on
        // disk by the time the program looks for it.
        QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kept.write("keep");
    }
    f.ui.answers = {false};
    // Two answers because the dialog comes up twice: the same name first, then nullopt for a
    // cancel. With the earlier one that makes three dialogs.
    f.ui.file_answers = {base, std::nullopt};
    QTest::mouseDClick(list.cell(3), Qt::RightButton, {}, QPoint(30, 30));
    QCOMPARE(f.ui.texts(), std::vector<std::string>{"cell.bmp は既に存在します。\n上書きしますか？"});
    QCOMPARE(f.ui.file_dialogs.size(), std::size_t{3});
    QCOMPARE(read_file(base + QStringLiteral(".bmp")), std::string("keep"));
    f.ui.clear();
    f.ui.file_dialogs.clear();
    // Keeps one entry, so the count of 2 below means exactly one more dialog: the cancelled one,
    // and none while the link is busy.
    f.ui.file_dialogs.resize(1);

    // Cancelled: nothing written. A read outstanding: no dialog at all.
    QTest::mouseDClick(list.cell(4), Qt::RightButton, {}, QPoint(30, 30));
    f.link.glyph_transfer_busy = 1;
    QTest::mouseDClick(list.cell(4), Qt::RightButton, {}, QPoint(30, 30));
    QCOMPARE(f.ui.file_dialogs.size(), std::size_t{2});
    f.link.glyph_transfer_busy = 0;

    // A file that cannot be written says so.
    QDir(f.dir.path()).mkdir(QStringLiteral("taken.bmp"));
    // A directory already holds this name, so opening it for writing fails. The name ends in .bmp
    // and is used as it stands.
    f.ui.file_answers = {f.dir.filePath(QStringLiteral("taken.bmp"))};
    QTest::mouseDClick(list.cell(4), Qt::RightButton, {}, QPoint(30, 30));
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    QVERIFY(f.ui.boxes[0].text.starts_with("Can't file open\n"));
    QCOMPARE(f.ui.boxes[0].icon, tqz::BoxIcon::error);
}

void GlyphDialogsTest::list_files_from_the_dialog()
{
    DialogFixture f;
    tqz::glyph_slot(f.image, GlyphSize::large, 0)[0] = 'F';
    // Set by hand because the digit above was written straight into the store, past the editor
    // that would have set the flag.
    tqz::set_glyphs_unsaved(f.image, GlyphSize::large, true);
    f.image.data_present = 1;
    GlyphListDialog list(f.context, GlyphSize::large);
    list.show();
    const QString path = f.dir.filePath(QStringLiteral("glyphs"));
    f.ui.file_answers = {path};
    button(&list, "save_as")->click();
    QCOMPARE(f.ui.file_dialogs.back().title, QStringLiteral("ファイルの保存"));
    QCOMPARE(f.ui.file_dialogs.back().filters, QStringLiteral("データ(*.tll);;すべて(*.*)"));
    QVERIFY(QFile::exists(path + QStringLiteral(".tll")));
    // Saving clears the flag for this size, and on that flag the clear button decides whether to
    // ask first.
    QVERIFY(!tqz::glyphs_unsaved(f.image, GlyphSize::large));
    QCOMPARE(f.image.data_present, 1);  // the titles were not saved

    button(&list, "clear")->click();  // saved: no question
    QVERIFY(f.ui.boxes.empty());
    QCOMPARE(list.cell(0)->picture().at(0, 0), tqz::kBlack);
    f.ui.file_answers = {path + QStringLiteral(".tll")};
    button(&list, "open")->click();
    QCOMPARE(f.ui.file_dialogs.back().title, QStringLiteral("ファイルのオープン"));
    // The first digit is lit again after the clear had turned it dark, so the glyph can only have
    // come from the file: saving and opening agree on the format.
    QCOMPARE(list.cell(0)->picture().at(0, 0), tqz::kWhite);
    QVERIFY(f.ui.boxes.empty());
}

void GlyphDialogsTest::about_box()
{
    GlyphAboutDialog about;
    about.show();
    QCOMPARE(about.windowTitle(), QStringLiteral("外字について"));
    QCOMPARE(about.findChildren<QLabel*>().size(), 5);
    // Return alone has to dismiss the box, with no button clicked.
    QTest::keyClick(&about, Qt::Key_Return);
    QVERIFY(!about.isVisible());
}

// Supplies main with an application object and runs the private slots in the order they are
// declared. The moc include after it is needed because the class is defined in this source file
// and not in a header.
QTEST_MAIN(GlyphDialogsTest)
#include "glyph_dialogs_test.moc"
