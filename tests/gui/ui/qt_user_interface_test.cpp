// The boxes on the screen: they open over the dialog they belong to, and Qt's own texts in
// them (and in the file dialogs) are Japanese whatever the system locale.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>

#include <QListWidget>
#include <QSerialPortInfo>

#include "gui/app/qt_translation.h"
#include "gui/link/first_link_dialog.h"
#include "gui/ui/qt_user_interface.h"

// The calls under test block until their box is closed. Each test therefore queues a zero timer
// first; it fires inside the box's own event loop, looks at the active modal widget, notes what
// the test needs and closes it. A lambda that closes nothing would leave the call waiting.
class QtUserInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    // Tests close windows and boxes all the time; with the default setting, closing the last one
    // would ask the application to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void box_opens_over_its_dialog();
    void qt_texts_are_japanese_whatever_the_locale();
    void a_choice_answers_its_buttons_and_esc_cancels();
    void focus_comes_back_and_the_caption_fits();
    void first_start_lists_the_serial_ports_and_tcp_ip();
};

void QtUserInterfaceTest::box_opens_over_its_dialog()
{
    QWidget main_window;
    main_window.show();
    QtUserInterface ui;
    ui.set_owner(&main_window);
    // Declared after its parent, so it is destroyed first and the parent never tries to delete an
    // object on the stack.
    QDialog dialog(&main_window);
    dialog.setModal(true);
    dialog.show();
    // show() returns before the window system has made the dialog active, so the test waits before
    // it opens a box.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QWidget* parent = nullptr;
    // Capturing by reference is sound because message() returns only after the click, while the
    // locals are still alive.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    ui.message("Error", "No Connect", tqz::BoxIcon::error, false);
    QCOMPARE(parent, &dialog);

    // With no dialog open, over the main window.
    dialog.hide();
    // `parent` still points at the dialog from the first box, so the comparison below passes only
    // if this second lambda has run and found a new parent.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    ui.message("Success", "Success", tqz::BoxIcon::none, false);
    QCOMPARE(parent, &main_window);
}

void QtUserInterfaceTest::qt_texts_are_japanese_whatever_the_locale()
{
    // With the C locale as default, the Japanese texts can come only from the translation
    // installed on the next line.
    QLocale::setDefault(QLocale::c());
    QVERIFY(install_qt_translation(*qApp));
    QtUserInterface ui;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The texts are read before the click, as the box may be gone once it is answered.
        // Clicking No is also what makes ask() return false.
        buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!ui.ask("TQZ-470NRV", "データを保存せずに終了しますか？"));
    // The comparison includes the & marks, so the keyboard shortcuts Y and N are checked along
    // with the words.
    QCOMPARE(buttons, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));
    // The file dialog's overwrite question too.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
             QStringLiteral("%1 は既に存在します。\n置き換えますか?"));
    // And the serial port's errors.
    QVERIFY(QCoreApplication::translate("QSerialPort", "Permission error while locking the device") !=
            QStringLiteral("Permission error while locking the device"));
}

// After a box the control that had the focus has it again; the box is as wide as its
// caption needs.
void QtUserInterfaceTest::focus_comes_back_and_the_caption_fits()
{
    QWidget main_window;
    main_window.show();
    QtUserInterface ui;
    ui.set_owner(&main_window);
    QDialog dialog(&main_window);
    // The layout and both edits have the dialog as parent, which deletes them.
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new QLineEdit(&dialog);
    auto* second = new QLineEdit(&dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The second field is used on purpose: a dialog gives focus to its first field by default, so
    // finding it there again would prove nothing.
    second->setFocus();
    // Focus can arrive late; QTRY_VERIFY keeps processing events until the condition holds or its
    // time is up.
    QTRY_VERIFY(second->hasFocus());

    int box_width = 0;
    const QString caption = QStringLiteral("TQZ-470NRV");
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The width has to be taken while the box is still on the screen.
        box_width = box->width();
        box->button(QMessageBox::Ok)->click();
    });
    ui.message("TQZ-470NRV", "Success", tqz::BoxIcon::none, false);
    // The caption is measured in the dialog's font and 100 pixels are added. box_width stays 0 if
    // the lambda found no box, so that case fails here too.
    QVERIFY(box_width >= dialog.fontMetrics().horizontalAdvance(caption) + 100);
    QTRY_VERIFY(second->hasFocus());
    QCOMPARE(QApplication::activeWindow(), &dialog);
}

// The first start's question on the screen: the system's serial ports, then TCP/IP; "設定"
// takes the entry chosen, Cancel none.
void QtUserInterfaceTest::first_start_lists_the_serial_ports_and_tcp_ip()
{
    QtUserInterface ui;
    QStringList entries;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<FirstLinkDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QListWidget* list = dialog->choices();
        for (int row = 0; row < list->count(); ++row)
            entries << list->item(row)->text();
        // TCP/IP is the last row whatever number of ports the machine has, so the test does not
        // depend on its hardware.
        list->setCurrentRow(list->count() - 1);
        // The button is found by its object name, "set", and not by its Japanese label; renaming
        // the object breaks this test.
        dialog->findChild<QPushButton*>(QStringLiteral("set"))->click();
    });
    const std::optional<FirstLinkChoice> tcp = ui.choose_first_link();
    QVERIFY(tcp && tcp->tcp);
    // One entry per port plus TCP/IP. On a machine without ports the list has one entry and the
    // loop below makes no pass.
    QCOMPARE(entries.size(), QSerialPortInfo::availablePorts().size() + 1);
    QCOMPARE(entries.last(), QStringLiteral("TCP/IP"));
    // Entry i must name port i, so the order of availablePorts() is checked too. The ports are
    // read afresh here, which relies on none being plugged in or removed meanwhile.
    for (qsizetype i = 0; i + 1 < entries.size(); ++i)
        QVERIFY(entries[i].contains(QSerialPortInfo::availablePorts()[i].systemLocation()));

    // reject() closes the dialog as Cancel does; the result must then be an empty optional and not
    // a default choice.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    QVERIFY(!ui.choose_first_link());
}

// Opens the same box four times, once per button and once for Esc, written as -1. The escape
// answer passed to choose() is 2, the index of "キャンセル", so Esc and that button must give the same
// result.
void QtUserInterfaceTest::a_choice_answers_its_buttons_and_esc_cancels()
{
    QtUserInterface ui;
    const std::vector<std::string> buttons{"保存", "保存しない", "キャンセル"};
    // Each button gives its own index; Esc gives the escape answer, never "保存しない".
    for (const int pressed : {0, 1, 2, -1}) {
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // All labels are collected before anything is pressed, because both ways of closing
            // the box end the lambda's chance to look at it.
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            if (pressed < 0) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // QMessageBox arranges buttons by platform, so the position in buttons() need not
            // match the index in `buttons`. The right one is found by its label, and the answer is
            // then compared with the index.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QString::fromStdString(buttons[static_cast<std::size_t>(pressed)]))
                    button->click();
            }
        });
        const int answer = ui.choose("TQZ-470NRV", "データが変更されています。終了する前に保存しますか？",
                                     buttons, 2);
        QCOMPARE(answer, pressed < 0 ? 2 : pressed);
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.contains(QStringLiteral("保存しない")));
    }
}

QTEST_MAIN(QtUserInterfaceTest)
#include "qt_user_interface_test.moc"
