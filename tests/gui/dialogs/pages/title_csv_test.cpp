// The title editor's "CSVに書き出す" and "CSVから読み込む", offscreen, through the user
// interface's file dialogs.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialog_fixture.h"
#include "gui/dialogs/pages/listing_area.h"
#include "gui/dialogs/pages/title_dialog.h"
#include "test_environment.h"

// Drives one title dialog through an export and two imports, with each file path queued in the
// fixture before the click that asks for it. The steps share one image and must stay in order: the
// refused import is checked against the titles the accepted one stored. The box count works the
// same way, being zero before the refusal and one after it.
class TitleCsvTest : public QObject {
    Q_OBJECT

private slots:
    void titles_go_out_to_csv_and_come_back();
};

void TitleCsvTest::titles_go_out_to_csv_and_come_back()
{
    DialogFixture f;
    f.image.page_mode = 1;
    f.image.page_title[0] = "\x91\xE6\x88\xEA";  // 第一
    // A device glyph pair, not text: 0x1020 plus the offset 0x9345 gives the A365 expected in the
    // CSV.
    f.image.page_title[1] = std::string("\x10\x20", 2);
    TitleDialog dialog(f.context);
    dialog.show();
    auto* to_csv = dialog.findChild<QPushButton*>(QStringLiteral("csv_export"));
    auto* from_csv = dialog.findChild<QPushButton*>(QStringLiteral("csv_import"));
    QVERIFY(to_csv && from_csv);
    QCOMPARE(to_csv->text(), QStringLiteral("CSVに書き出す"));
    QCOMPARE(from_csv->text(), QStringLiteral("CSVから読み込む"));

    // Has no extension, so finding titles.csv below shows that the export appends it.
    const QString base = f.dir.path() + QStringLiteral("/titles");
    f.ui.file_answers.push_back(base);
    to_csv->click();
    QCOMPARE(f.ui.file_dialogs.back().title, QStringLiteral("CSVに書き出す"));
    QCOMPARE(f.ui.file_dialogs.back().filters, QStringLiteral("CSV(*.csv);;すべて(*.*)"));
    QFile written(base + QStringLiteral(".csv"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray csv = written.readAll();
    QVERIFY(csv.startsWith("\xEF\xBB\xBFline,label,title\r\n1,001T,第一\r\n2,001B,{G:A365}\r\n3,002T,\r\n"));
    written.close();

    // Edited in a spreadsheet: line 1 changed, line 3 given, line 2 left out (it stays).
    QFile edited(f.dir.path() + QStringLiteral("/edited.csv"));
    QVERIFY(edited.open(QIODevice::WriteOnly));
    // Unlike the exported file, this one has no byte order mark and quotes one title; both must be
    // accepted.
    edited.write("line,label,title\r\n1,001T,受付\r\n3,002T,\"ロビー\"\r\n");
    edited.close();
    // Cleared so that the 1 checked below can only come from the import.
    f.image.data_present = 0;
    f.ui.file_answers.push_back(edited.fileName());
    from_csv->click();
    QCOMPARE(f.ui.file_dialogs.back().title, QStringLiteral("CSVから読み込む"));
    QCOMPARE(f.image.page_title[0], std::string("\x8E\xF3\x95\x74"));
    QCOMPARE(f.image.page_title[1], std::string("\x10\x20", 2));
    QCOMPARE(f.image.page_title[2], std::string("\x83\x8D\x83\x72\x81\x5B"));
    QCOMPARE(f.image.data_present, 1);
    // The open editor and its listing must follow the import without the line being chosen again.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("title"))->text(), QStringLiteral("受付"));
    QVERIFY(dialog.listing()->texts()[0].startsWith(QStringLiteral("P001T= 受付")));
    QVERIFY(f.ui.boxes.empty());

    // A title the device refuses: nothing changes, the box says where.
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("line,label,title\r\n1,001T,AB\r\n");
    edited.close();
    f.ui.file_answers.push_back(edited.fileName());
    from_csv->click();
    QCOMPARE(f.image.page_title[0], std::string("\x8E\xF3\x95\x74"));
    QCOMPARE(f.ui.boxes.size(), std::size_t{1});
    // The 2 counts the header as row 1; the 1 after it is the title's line.
    QVERIFY(f.ui.boxes.back().text.starts_with("edited.csv は読み込めません。何も変更していません。\n\n"
                                               "edited.csv:2: タイトルの設定 1: ＪＩＳ第１水準"));
}

QTEST_MAIN(TitleCsvTest)
#include "title_csv_test.moc"
