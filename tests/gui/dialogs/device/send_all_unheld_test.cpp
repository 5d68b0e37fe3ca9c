// The send-all dialog names the values the device cannot hold before it sends anything: No
// sends nothing, Yes goes on to the run's own question.
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/device/send_all_dialog.h"

class SendAllUnheldTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void send_all_names_pages_the_device_cannot_hold();
};

void SendAllUnheldTest::send_all_names_pages_the_device_cannot_hold()
{
    DialogFixture f;
    f.image.page_mode = 1;
    f.image.schedule_page[2][12] = 200;
    f.image.power_on_page = 150;
    SendAllDialog dialog(f.context);
    dialog.show();
    f.ui.answers = {false};
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    const std::string& text = f.ui.boxes[0].text;
    QVERIFY(text.find("スケジュール 日 03 パターン番号 13: ページ 201") != std::string::npos);
    QVERIFY(text.find("電源投入時ページ: ページ 151") != std::string::npos);
    QVERIFY(!dialog.bulk_running());
    QVERIFY(f.io.serial_frames.empty());

    f.ui.clear();
    f.ui.answers = {true, false};  // go on; then No to the run's own question
    dialog.findChild<QPushButton*>(QStringLiteral("send_all"))->click();
    QCOMPARE(f.ui.boxes.size(), std::size_t{2});
    QCOMPARE(f.ui.boxes[1].text, "本機が自動切換えでない事を確認してください");
}

QTEST_MAIN(SendAllUnheldTest)
#include "send_all_unheld_test.moc"
