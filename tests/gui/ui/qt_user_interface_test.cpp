// The boxes on the screen: they open over the dialog they belong to, and Qt's own texts in
// them (and in the file dialogs) are Japanese whatever the system locale.
#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QAbstractButton>
#include <QTest>
#include <QTimer>

#include "app/qt_translation.h"
#include "ui/qt_user_interface.h"

class QtUserInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void box_opens_over_its_dialog();
    void qt_texts_are_japanese_whatever_the_locale();
    void a_choice_answers_its_buttons_and_esc_cancels();
};

void QtUserInterfaceTest::box_opens_over_its_dialog()
{
    QWidget main_window;
    main_window.show();
    QtUserInterface ui;
    ui.set_owner(&main_window);
    QDialog dialog(&main_window);
    dialog.setModal(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QWidget* parent = nullptr;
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
    QLocale::setDefault(QLocale::c());
    QVERIFY(install_qt_translation(*qApp));
    QtUserInterface ui;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        buttons << box->button(QMessageBox::Yes)->text() << box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!ui.ask("TQZ-470NRV", "データを保存せずに終了しますか？"));
    QCOMPARE(buttons, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));
    // The file dialog's overwrite question too.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?"),
             QStringLiteral("%1 は既に存在します。\n置き換えますか?"));
}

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
            for (QAbstractButton* button : box->buttons())
                shown << button->text();
            if (pressed < 0) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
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
