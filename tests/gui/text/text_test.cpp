// The text boundary of the program: code page 932 conversion, titles with device glyphs and
// the title byte limit.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "gui/text/cp932_codec.h"
#include "gui/text/title_byte_limit.h"
#include "gui/text/title_text.h"

namespace {

// Gives the one character that stands for a two-byte device code: the code is added to
// kDevicePairBase as a number, so the bytes 10 20 become kDevicePairBase + 0x1020. fromUcs4 makes
// as many UTF-16 units as the sum needs.
QString pair_character(char32_t value)
{
    const char32_t c = kDevicePairBase + value;
    return QString::fromUcs4(&c, 1);
}

// Sends one key press per code point, so that a character outside the basic plane arrives whole
// and not as two surrogates. sendEvent delivers at once, which lets the caller check the edit
// right afterwards without running an event loop.
void type_text(QLineEdit& edit, const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QApplication::sendEvent(&edit, &key);
    }
}

}  // namespace

// Qt Test calls a slot whose name ends in _data first and then runs the slot of the same name once
// per row of that table. Column names and types given in the table must match the QFETCH lines of
// the test.
class TextTest : public QObject {
    Q_OBJECT

private slots:
    void cp932_matches_windows_data();
    void cp932_matches_windows();
    void cp932_reports_what_it_cannot_hold();
    void title_limit_counts_bytes_not_characters_data();
    void title_limit_counts_bytes_not_characters();
    void titles_keep_device_glyphs_byte_for_byte_data();
    void titles_keep_device_glyphs_byte_for_byte();
    void titles_refuse_what_code_page_932_cannot_hold();
    void title_box_refuses_characters_without_a_form_as_typed();
    void title_box_lets_an_overlong_title_shrink_but_never_grow();
};

void TextTest::cp932_matches_windows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("decoded");  // what the bytes read back as, when not `text`
    QTest::newRow("ASCII") << "TQZ 470" << QByteArray("TQZ 470") << QString();
    QTest::newRow("half-width katakana") << "ｱﾌﾟﾘ" << QByteArray("\xB1\xCC\xDF\xD8") << QString();
    QTest::newRow("kanji and kana") << "日付，時刻" << QByteArray("\x93\xFA\x95\x74\x81\x43\x8E\x9E\x8D\x8F")
                                    << QString();
    QTest::newRow("full-width space") << "　" << QByteArray("\x81\x40") << QString();
    // The one row that does not come back as it went: U+00AC is written as 81 CA, and 81 CA reads
    // as the full-width U+FFE2.
    QTest::newRow("not sign U+00AC") << QString(QChar(0x00AC)) << QByteArray("\x81\xCA")
                                     << QString(QChar(0xFFE2));
    // Windows pairs 81 60 with the full-width tilde U+FF5E, where other Shift_JIS tables use the
    // wave dash U+301C.
    QTest::newRow("full-width tilde") << "～" << QByteArray("\x81\x60") << QString();
    QTest::newRow("parallel U+2225") << QString(QChar(0x2225)) << QByteArray("\x81\x61") << QString();
    QTest::newRow("minus U+FF0D") << QString(QChar(0xFF0D)) << QByteArray("\x81\x7C") << QString();
    QTest::newRow("NEC circled one") << "①" << QByteArray("\x87\x40") << QString();
    // The two IBM rows fix the code chosen for writing. U+7E8A can be read from ED 40 as well, as
    // the next test shows, but must be written as FA 5C.
    QTest::newRow("IBM small roman one") << "ⅰ" << QByteArray("\xFA\x40") << QString();
    QTest::newRow("IBM kanji U+7E8A") << QString(QChar(0x7E8A)) << QByteArray("\xFA\x5C") << QString();
}

void TextTest::cp932_matches_windows()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, decoded);
    // Starts false, so the check below holds only if to_cp932 sets it on success.
    bool ok = false;
    const std::string encoded = to_cp932(text, &ok);
    QVERIFY(ok);
    QCOMPARE(QByteArray::fromStdString(encoded), bytes);
    QCOMPARE(from_cp932(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
             decoded.isEmpty() ? text : decoded);
    // The count has to agree with the real encoding: the five characters of the kanji and kana row
    // make 10 bytes.
    QCOMPARE(cp932_length(text), static_cast<std::size_t>(bytes.size()));
}

void TextTest::cp932_reports_what_it_cannot_hold()
{
    bool ok = true;
    // The emoji is two UTF-16 units but gives a single "?", so the conversion goes by code point.
    QCOMPARE(to_cp932(QStringLiteral("a😀b"), &ok), std::string("a?b"));
    QVERIFY(!ok);
    QCOMPARE(to_cp932(QStringLiteral("aé"), &ok), std::string("a?"));
    QVERIFY(!ok);
    // The NEC-selected copy of an IBM extension reads as the same character.
    QCOMPARE(from_cp932("\xED\x40"), QString(QChar(0x7E8A)));
    // A lead byte without its trail byte, and a byte that is no character.
    QCOMPARE(from_cp932("A\x81"), QStringLiteral("A") + QChar(0xFFFD));
    // The bad byte uses up only itself: A0 becomes U+FFFD and the Z behind it is still read.
    QCOMPARE(from_cp932("\xA0Z"), QString(QChar(0xFFFD)) + QStringLiteral("Z"));
}

void TextTest::title_limit_counts_bytes_not_characters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("accepted");
    const QString kanji28 = QString(28, QChar(0x65E5));  // 日 x 28 = 56 bytes
    QTest::newRow("56 single-byte") << QString(56, 'a') << QString(56, 'a') << true;
    QTest::newRow("57 single-byte") << QString(57, 'a') << QString(56, 'a') << false;
    QTest::newRow("28 double-byte") << kanji28 << kanji28 << true;
    QTest::newRow("29 double-byte") << kanji28 + QChar(0x65E5) << kanji28 << false;
    // 55 + 2 = 57 bytes, so the last character is dropped whole and the result stops at 55, not at
    // half a character.
    QTest::newRow("55 + one double-byte") << QString(55, 'a') + "ア" << QString(55, 'a') << false;
    QTest::newRow("half-width kana are one byte")
        << QString(56, QChar(0xFF71)) << QString(56, QChar(0xFF71)) << true;
}

void TextTest::title_limit_counts_bytes_not_characters()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, accepted);
    QCOMPARE(truncate_to_cp932_bytes(typed, 56), kept);
    QLineEdit edit;
    limit_title_edit(&edit);
    int pos = 0;
    // validate() takes the text and the position by non-const reference, so it gets a copy and the
    // row's own text stays as fetched.
    QString input = typed;
    QCOMPARE(edit.validator()->validate(input, pos) == QValidator::Acceptable, accepted);
    // Typing into the edit: what goes past 56 bytes is refused.
    for (const QChar c : typed) {
        // One UTF-16 unit per key is enough here, since every character in the table lies in the
        // basic plane.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&edit, &key);
    }
    // The same column serves truncation and typing because in each row only the last character
    // goes past the limit.
    QCOMPARE(edit.text(), kept);
}

void TextTest::titles_keep_device_glyphs_byte_for_byte_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("text");
    const QString a = QStringLiteral("Ａ");
    QTest::newRow("first glyph") << QByteArray("\x10\x20", 2) << pair_character(0x1020);
    QTest::newRow("last glyph") << QByteArray("\x13\x05", 2) << pair_character(0x1305);
    // The explicit length keeps the zero byte; without it QByteArray would stop there and hold one
    // byte. The title functions must likewise go by size and not by a terminator.
    QTest::newRow("zero second byte") << QByteArray("\x10\x00", 2) << pair_character(0x1000);
    // 0A is the second half of a pair here and must not be taken for a line feed.
    QTest::newRow("line-feed second byte") << QByteArray("\x11\x0A", 2) << pair_character(0x110A);
    // 82 60 is the full-width A, so the six bytes split into text, the pair 12 40 and text again.
    QTest::newRow("between text") << QByteArray("\x82\x60\x12\x40\x82\x60", 6)
                                  << a + pair_character(0x1240) + a;
    // Pairs with a lead byte other than 10 to 13 have to survive too: 03 81 becomes the value
    // 0x0381.
    QTest::newRow("other device code") << QByteArray("\x03\x81", 2) << pair_character(0x0381);
    QTest::newRow("plain text") << QByteArray("\x93\xFA\x95\x74") << QStringLiteral("日付");
}

void TextTest::titles_keep_device_glyphs_byte_for_byte()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, text);
    const std::string bytes = title.toStdString();
    QCOMPARE(title_to_text(bytes), text);
    // With the comparison above this closes the round trip: bytes to text and back give the same
    // bytes, zero and line-feed bytes included.
    QCOMPARE(title_from_text(text), std::optional<std::string>(bytes));
    QCOMPARE(title_text_bytes(text), bytes.size());
    // The character is none that code page 932 has: never "?" or a user-defined character.
    for (const char32_t c : text.toUcs4())
        QVERIFY(c < 0xE000 || c > 0xF8FF);
}

void TextTest::titles_refuse_what_code_page_932_cannot_hold()
{
    // Each of these must be refused as a whole title, with no partial result. The control
    // characters are in the list because a lone U+0010 has the value of a pair's first byte but no
    // second one.
    for (const QString& text : {QStringLiteral("aé"), QStringLiteral("😀"), QString(QChar(0xFFFD)),
                                QStringLiteral("a\tb"), QString(QChar(0x10))})
        QCOMPARE(title_from_text(text), std::nullopt);
    // What has no form counts as two bytes, never as the one byte of "?".
    QCOMPARE(title_text_bytes(QStringLiteral("aé")), std::size_t{3});
    QCOMPARE(title_text_bytes(QString(QChar(0xFFFD))), std::size_t{2});
}

void TextTest::title_box_refuses_characters_without_a_form_as_typed()
{
    QLineEdit edit;
    limit_title_edit(&edit);
    // Each key is judged by itself: é and the emoji are refused, and the characters typed after
    // them still go in.
    type_text(edit, QStringLiteral("Ａé😀Ｂ") + pair_character(0x1020));
    QCOMPARE(edit.text(), QStringLiteral("ＡＢ") + pair_character(0x1020));
    QVERIFY(edit.hasAcceptableInput());
    // A glyph counts two bytes: 27 full-width characters and one glyph fill the box.
    edit.setText(QString(27, QChar(0x65E5)) + pair_character(0x1020));
    // 27 x 2 + 2 = 56 bytes are in the box, so one more single-byte character would make 57 and is
    // refused.
    type_text(edit, QStringLiteral("a"));
    QCOMPARE(title_text_bytes(edit.text()), std::size_t{56});
}

// Follows a title of 58 bytes that is already over the limit when it is loaded. It must be neither
// cut nor accepted, and edits may only bring it down; once it is within 56 bytes the usual limit
// holds again.
void TextTest::title_box_lets_an_overlong_title_shrink_but_never_grow()
{
    QLineEdit edit;
    limit_title_edit(&edit);
    const QString long58 = QString(29, QChar(0x65E5));
    load_title_edit(&edit, long58);
    QCOMPARE(edit.text(), long58);  // loaded as it is
    QVERIFY(!edit.hasAcceptableInput());
    edit.setFocus();
    edit.clearFocus();  // losing focus changes nothing
    QCOMPARE(edit.text(), long58);
    // Puts the cursor behind the last character with nothing selected, so the typed letter would
    // lengthen the text and Backspace removes one character.
    edit.end(false);
    type_text(edit, QStringLiteral("a"));
    QCOMPARE(edit.text(), long58);
    // 29 characters become 28, which is 58 bytes down to 56, exactly at the limit; the next 日 is
    // therefore refused again.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString(28, QChar(0x65E5)));
    QVERIFY(edit.hasAcceptableInput());
    type_text(edit, QStringLiteral("日"));
    QCOMPARE(edit.text(), QString(28, QChar(0x65E5)));

    // Bytes that are no text stay while the rest is edited; none can be added.
    load_title_edit(&edit, QString(QChar(0xFFFD)) + QStringLiteral("Ａ"));
    edit.end(false);
    // Length is no obstacle here: the box holds 4 bytes. Ｂ goes in, and the typed U+FFFD is
    // refused because it has no form, though an equal one was loaded.
    type_text(edit, QStringLiteral("Ｂ") + QChar(0xFFFD));
    QCOMPARE(edit.text(), QString(QChar(0xFFFD)) + QStringLiteral("ＡＢ"));
}

// The widgets need a QApplication, which QTEST_MAIN creates. The .moc include belongs below it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TextTest)
#include "text_test.moc"
