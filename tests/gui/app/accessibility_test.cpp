// What assistive technology is told, through Qt's accessibility interfaces in process: the
// toolbar buttons by their tooltips, the status bar's link and file parts by name and by a
// description that follows their text, and the title and schedule listings and the
// communication log as lists with one item per entry.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

#include "gui/app/command_ids.h"
#include "gui/app/main_window.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/schedule_dialog.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "gui/link/trace_window.h"
#include "test_environment.h"

// Runs the real application in process and reads its widgets back through the interfaces that
// QAccessible returns for them. Qt Test calls init() and cleanup() around each test slot, so every
// slot gets a fresh environment, application and main window. The slots change the image, link or
// log directly, or run a command, and then compare roles, names and descriptions. Several keep an
// interface across such a change and ask it again, which shows that its answers follow the current
// state.
class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Windows are closed and destroyed between and within tests; without this, closing the last
    // one would make Qt ask the shared QApplication to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void toolbar_buttons_are_named_by_their_tooltips();
    void status_parts_tell_their_text();
    void listings_are_lists_of_their_entries();
    void communication_log_is_a_list_of_its_lines();

private:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<Application> app_;
    // Not owned here: init() takes it from app_ for each test, so use it only between init() and
    // cleanup().
    MainWindow* window_ = nullptr;
};

void AccessibilityTest::init()
{
    env_ = std::make_unique<TestEnvironment>();
    // Set before the start, because status_parts_tell_their_text() expects TCP as the first link
    // shown.
    env_->use_tcp();
    app_ = env_->start_application();
    // On failure QVERIFY returns at once, so the null app_ is not dereferenced below.
    QVERIFY(app_);
    window_ = app_->main_window();
}

void AccessibilityTest::cleanup()
{
    // The application was started from the environment, so it has to go first.
    app_.reset();
    env_.reset();
}

void AccessibilityTest::toolbar_buttons_are_named_by_their_tooltips()
{
    const QList<QAction*> buttons = window_->toolbar()->actions();
    // A toolbar's actions() also counts separators, so adding one changes this number. The fixed
    // count also keeps the loop from passing on an empty toolbar.
    QCOMPARE(buttons.size(), 9);
    for (QAction* button : buttons) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(
            window_->toolbar()->widgetForAction(button));
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::Button);
        QCOMPARE(shown->text(QAccessible::Name), button->toolTip());
        // Two empty strings would satisfy the comparison above.
        QVERIFY(!shown->text(QAccessible::Name).isEmpty());
    }
}

void AccessibilityTest::status_parts_tell_their_text()
{
    window_->tick();
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(window_->link_label());
    QAccessibleInterface* file = QAccessible::queryAccessibleInterface(window_->file_label());
    QCOMPARE(link->text(QAccessible::Name), QStringLiteral("接続先"));
    QCOMPARE(link->text(QAccessible::Description), QStringLiteral("TCP/IP 未接続"));
    QCOMPARE(file->text(QAccessible::Name), QStringLiteral("設定ファイル"));
    QCOMPARE(file->text(QAccessible::Description), QStringLiteral("無題"));

    // They follow the text: an unsaved change, another link.
    app_->image().data_present = 1;
    app_->link().interface_kind = 0;
    window_->tick();
    QCOMPARE(file->text(QAccessible::Description), QStringLiteral("無題 *"));
    // Compared with the label itself, since the text after the RS-232C prefix is not fixed by this
    // test.
    QCOMPARE(link->text(QAccessible::Description), window_->link_label()->text());
    QVERIFY(link->text(QAccessible::Description).startsWith(QStringLiteral("RS-232C ")));
}

void AccessibilityTest::listings_are_lists_of_their_entries()
{
    app_->image().page_mode = 1;
    app_->dialogs().page_choices.schedule_day = 0;
    app_->image().schedule_hour[0][0] = 7;
    app_->image().schedule_minute[0][0] = 30;
    ScheduleDialog schedule(app_->dialogs());
    schedule.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(schedule.listing());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("スケジュール一覧"));
    QVERIFY(list->text(QAccessible::Description).startsWith(QStringLiteral("時 分 ページ")));
    QCOMPARE(list->childCount(), 24);
    QAccessibleInterface* first = list->child(0);
    QVERIFY(first && first->isValid());
    QCOMPARE(first->role(), QAccessible::ListItem);
    // Entry numbers start at one and are padded to two digits: index 0 reads 01, index 23 reads
    // 24, and index 24 has no child.
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("01 = 07:30 --- "));
    QCOMPARE(first->parent(), list);
    QCOMPARE(list->indexOfChild(first), 0);
    QCOMPARE(list->child(23)->text(QAccessible::Name).left(5), QStringLiteral("24 = "));
    QVERIFY(list->child(24) == nullptr);
    // An entry tells what the area draws now.
    app_->image().schedule_minute[0][0] = 45;
    // The interface obtained before the change is asked again, with no refresh call in between.
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("01 = 07:45 --- "));
    QVERIFY(first->rect().width() > 0);
    // Comparing pointers requires the list to hand out the same interface object for a row each
    // time.
    QCOMPARE(list->childAt(first->rect().center().x(), first->rect().center().y()), first);

    TitleDialog titles(app_->dialogs());
    titles.show();
    QAccessibleInterface* title_list = QAccessible::queryAccessibleInterface(titles.listing());
    QCOMPARE(title_list->role(), QAccessible::List);
    QCOMPARE(title_list->childCount(), static_cast<int>(titles.listing()->texts().size()));
    // Guards child(0) and front() below against an empty listing.
    QVERIFY(title_list->childCount() > 0);
    QCOMPARE(title_list->child(0)->text(QAccessible::Name), titles.listing()->texts().front());
}

void AccessibilityTest::communication_log_is_a_list_of_its_lines()
{
    app_->trace().record(app_->link(), tqz::TraceDirection::sent, "RVN\r\n");
    app_->trace().record(app_->link(), tqz::TraceDirection::received, "VN1.00\r\n");
    window_->run_command(command::kTrace);
    TraceWindow* trace = window_->trace_window();
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(trace->view());
    QCOMPARE(log->role(), QAccessible::List);
    QCOMPARE(log->text(QAccessible::Name), QStringLiteral("通信ログ"));
    QCOMPARE(log->childCount(), 2);
    // The log spells the line ending as visible backslash escapes, not as control characters.
    QVERIFY(log->child(1)->text(QAccessible::Name).endsWith(QStringLiteral("VN1.00\\r\\n")));

    // It opens at its newest line and Esc closes it.
    for (int i = 0; i < 200; ++i)
        app_->trace().record(app_->link(), tqz::TraceDirection::sent, "RVN\r\n");
    // The window pointer is used again after reopening, so closing must hide the window and not
    // delete it.
    trace->close();
    window_->run_command(command::kTrace);
    QListWidget* view = trace->view();
    // Retried while events are processed, because the scroll range may settle only after the
    // window is laid out.
    QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // With no overflow both values would be 0 and the check above would prove nothing.
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    QCOMPARE(view->currentRow(), view->count() - 1);
    // Sent to the list, so the key has to take effect from there and close the whole window.
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!trace->isVisible());
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
