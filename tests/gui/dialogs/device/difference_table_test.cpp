// The compare table's cells: a title from a device that holds control bytes shows a device
// code as its one glyph character and every other control escaped, one line per cell.
#include <QTableWidget>
#include <QTest>

#include "gui/dialogs/device/difference_table.h"
#include "gui/text/title_text.h"

class DifferenceTableTest : public QObject {
    Q_OBJECT

private slots:
    void control_bytes_of_a_title_are_shown_escaped();
};

void DifferenceTableTest::control_bytes_of_a_title_are_shown_escaped()
{
    DifferenceTable table;
    // 朝 in Shift-JIS, then the pair 0A 0A that device code 9D4F stands for, then ESC.
    table.show_differences({{"タイトルの設定 003B", "\x92\xA9", "\x0A\x0A\x1B", true},
                            {"アラームの設定 入力極性", "Make", "Break", false}});
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.item(0, 1)->text(), QStringLiteral("朝"));
    QCOMPARE(table.item(0, 2)->text(), title_to_text("\x0A\x0A") + QStringLiteral("\\x1B"));
    QVERIFY(!table.item(0, 2)->text().contains(QChar(0x1B)));
    QCOMPARE(table.item(1, 2)->text(), QStringLiteral("Break"));
}

QTEST_MAIN(DifferenceTableTest)
#include "difference_table_test.moc"
