// "高速" in every dialog that has a run: the operator's choice survives closing and opening the
// dialog again (kept per kind of dialog in the preferences file), a value the program did not
// write is off, and the box is named for assistive technology and reached by Tab.
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/device/compare_dialog.h"
#include "gui/dialogs/device/ethernet_dialog.h"
#include "gui/dialogs/device/fleet_dialog.h"
#include "gui/dialogs/device/read_settings_dialog.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/dialogs/fast_choice.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/glyphs/glyph_list_dialog.h"
#include "core/model/preferences.h"

namespace {

using Make = std::function<std::unique_ptr<QDialog>(const DialogContext&)>;

// Gives every dialog class the same callable type, so that one data column can hold them all. It
// fits only classes that can be built from the context alone; GlyphListDialog also takes a glyph
// size and gets its own lambda below.
template <class Dialog>
Make make()
{
    return [](const DialogContext& context) { return std::make_unique<Dialog>(context); };
}

// Null when the dialog has no check box with this object name.
QCheckBox* fast_box(const QDialog& dialog)
{
    return dialog.findChild<QCheckBox*>(QStringLiteral("fast"));
}

// The focus chain is a ring, so the walk ends on coming back to the dialog. Widgets that Tab skips
// are on the ring too, hence the extra look at the focus policy.
bool reached_by_tab(QWidget* dialog, QWidget* widget)
{
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        if (w == widget)
            return (w->focusPolicy() & Qt::TabFocus) != 0;
    }
    return false;
}

}  // namespace

// QTest keeps column values as QVariant, which needs the type declared; the macro has to stand at
// global scope.
Q_DECLARE_METATYPE(Make)

class FastChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void choice_survives_reopening_data();
    void choice_survives_reopening();
    void values_not_written_by_the_program_are_off_data();
    void values_not_written_by_the_program_are_off();
};

void FastChoiceTest::choice_survives_reopening_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("key");
    QTest::newRow("send all") << make<SendAllDialog>() << QStringLiteral("fast_SendAllDialog");
    QTest::newRow("read settings") << make<ReadSettingsDialog>() << QStringLiteral("fast_ReadSettingsDialog");
    QTest::newRow("compare") << make<CompareDialog>() << QStringLiteral("fast_CompareDialog");
    QTest::newRow("fleet") << make<FleetDialog>() << QStringLiteral("fast_FleetDialog");
    QTest::newRow("titles") << make<TitleDialog>() << QStringLiteral("fast_TitleDialog");
    QTest::newRow("schedule") << make<ScheduleDialog>() << QStringLiteral("fast_ScheduleDialog");
    QTest::newRow("ethernet") << make<EthernetDialog>() << QStringLiteral("fast_EthernetDialog");
    QTest::newRow("glyph list") << Make([](const DialogContext& context) {
        return std::make_unique<GlyphListDialog>(context, tqz::GlyphSize::medium);
    }) << QStringLiteral("fast_GlyphListDialog");
}

void FastChoiceTest::choice_survives_reopening()
{
    QFETCH(Make, make);
    QFETCH(QString, key);
    DialogFixture f;
    // Both rounds share one preferences file, so the order matters. Round true finds no key: box
    // off, click, "1" stored, reopened on. Round false starts from that "1": box on, click, "0"
    // stored, reopened off.
    for (const bool on : {true, false}) {
        {
            const std::unique_ptr<QDialog> dialog = make(f.context);
            QCheckBox* fast = fast_box(*dialog);
            QVERIFY(fast);
            QCOMPARE(fast_choice_key(dialog.get()), key);
            QCOMPARE(fast->isChecked(), !on);  // no key at first: off
            QCOMPARE(fast->accessibleName(), QStringLiteral("高速"));
            QVERIFY(reached_by_tab(dialog.get(), fast));
            fast->click();
            // 2 is neither Rejected (0) nor Accepted (1), so the check does not lean on either
            // usual result.
            dialog->done(2);
        }
        // Reads the file itself, which pins the stored text and not just what a second dialog
        // makes of it.
        QCOMPARE(tqz::read_preference(f.preferences_file(), key.toStdString()), std::string(on ? "1" : "0"));
        const std::unique_ptr<QDialog> again = make(f.context);
        QCOMPARE(fast_box(*again)->isChecked(), on);
    }
}

void FastChoiceTest::values_not_written_by_the_program_are_off_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("checked");
    // Only the exact text "1" means on. "2" and "-1" would catch a test for non-zero, and the
    // twenty nines do not fit in 64 bits.
    QTest::newRow("one") << QStringLiteral("1") << true;
    QTest::newRow("empty") << QStringLiteral("") << false;
    QTest::newRow("word") << QStringLiteral("yes") << false;
    QTest::newRow("two") << QStringLiteral("2") << false;
    QTest::newRow("negative") << QStringLiteral("-1") << false;
    QTest::newRow("huge") << QStringLiteral("99999999999999999999") << false;
}

void FastChoiceTest::values_not_written_by_the_program_are_off()
{
    QFETCH(QString, value);
    QFETCH(bool, checked);
    DialogFixture f;
    // Written before the dialog is built, as the box is checked straight after construction.
    // Without the check of ok, a failed write would let the "off" rows pass for the wrong reason.
    QVERIFY(tqz::write_preference(f.preferences_file(), "fast_TitleDialog", value.toStdString()).ok);
    TitleDialog dialog(f.context);
    QCOMPARE(fast_box(dialog)->isChecked(), checked);
    // Another kind of dialog keeps its own choice.
    ScheduleDialog schedule(f.context);
    // Tells most in the row "one", where the title dialog's box is on and this one must still be
    // off.
    QCOMPARE(fast_box(schedule)->isChecked(), false);
}

QTEST_MAIN(FastChoiceTest)
#include "fast_choice_test.moc"
