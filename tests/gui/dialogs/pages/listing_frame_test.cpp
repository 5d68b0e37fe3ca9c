// The frame of the dialogs with a listing area: the listing centred on top, the dialog's
// settings below it, the progress of its run (where it has one) and its buttons last.
#include <functional>
#include <memory>

#include <QComboBox>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/pages/auto_switch_dialog.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/dialogs/pages/title_position_dialog.h"

namespace {

using OpenDialog = std::function<std::unique_ptr<SettingsDialog>(const DialogContext&)>;

// The common return type is SettingsDialog, so one test body can drive all four dialogs.
template <class Dialog>
OpenDialog open()
{
    return [](const DialogContext& context) { return std::make_unique<Dialog>(context); };
}

// A widget's own geometry is relative to its direct parent. Mapping to the dialog makes widgets at
// different nesting depths comparable; the widget must be a descendant of the dialog.
QRect place_in(const QWidget& dialog, const QWidget* widget)
{
    return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
}

}  // namespace

Q_DECLARE_METATYPE(OpenDialog)

class ListingFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Each row closes its only window, which would otherwise ask the application to quit while
    // rows are still to come.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void listing_on_top_then_settings_run_and_buttons_data();
    void listing_on_top_then_settings_run_and_buttons();
};

void ListingFrameTest::listing_on_top_then_settings_run_and_buttons_data()
{
    QTest::addColumn<OpenDialog>("open_dialog");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<bool>("run");
    // The last column says whether the dialog must have a progress bar. QTest turns the plain
    // literal into the QString that its column expects.
    QTest::newRow("title") << open<TitleDialog>() << "title_listing" << true;
    QTest::newRow("schedule") << open<ScheduleDialog>() << "schedule_listing" << true;
    QTest::newRow("title position") << open<TitlePositionDialog>() << "position_listing" << false;
    QTest::newRow("auto switching") << open<AutoSwitchDialog>() << "time_listing" << false;
}

void ListingFrameTest::listing_on_top_then_settings_run_and_buttons()
{
    QFETCH(OpenDialog, open_dialog);
    QFETCH(QString, listing);
    QFETCH(bool, run);
    DialogFixture f;
    const std::unique_ptr<SettingsDialog> dialog = open_dialog(f.context);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Wider than it needs: the listing keeps its size and stays in the middle.
    dialog->resize(dialog->width() + 200, dialog->height());
    // Applies the new width at once; otherwise the positions read below could still be those of
    // the narrower dialog.
    dialog->layout()->activate();

    const auto* area = dialog->findChild<ListingArea*>(listing);
    QVERIFY(area);
    const QRect shown = place_in(*dialog, area);
    // Equality with the size hint shows that none of the extra 200 pixels went into the listing.
    QCOMPARE(shown.size(), area->sizeHint());
    // Centres are whole pixels, so one pixel of difference is rounding: a listing 400 wide at x
    // 100 in a dialog 601 wide has its centre at 299, the dialog at 300.
    QVERIFY2(qAbs(shown.center().x() - dialog->rect().center().x()) <= 1, "the listing is centred");
    for (const QWidget* other : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != area && other->isVisible())
            QVERIFY2(place_in(*dialog, other).top() >= shown.bottom(), qPrintable(other->objectName()));
    }

    const QRect settings = place_in(*dialog, dialog->findChild<QComboBox*>(QStringLiteral("slave_address")));
    const QRect close = place_in(*dialog, dialog->findChild<QPushButton*>(QStringLiteral("close")));
    // QRect::bottom() is the last row inside the rectangle, so a strict comparison means no shared
    // row: top 0 and height 100 give bottom 99, and the settings start at 100 or lower.
    QVERIFY(settings.top() > shown.bottom());
    QVERIFY(close.top() > settings.bottom());
    auto* progress = dialog->findChild<QProgressBar*>(QStringLiteral("progress"));
    // Fails both ways: a run without a bar, and a bar in a dialog without a run.
    QCOMPARE(progress != nullptr, run);
    if (progress) {
        const QRect bar = place_in(*dialog, progress);
        QVERIFY(bar.top() > settings.bottom());
        QVERIFY(close.top() > bar.bottom());
    }
    // Whichever of the two Set buttons a dialog has must stand in the same row as Close.
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->objectName() == QLatin1String("set") || button->objectName() == QLatin1String("set_all"))
            QCOMPARE(place_in(*dialog, button).top(), close.top());
    }
}

QTEST_MAIN(ListingFrameTest)
#include "listing_frame_test.moc"
