/*
 * Shows a fixed list of text lines, one label per line, in a box without buttons. Enter is handled
 * here because no default button exists to take it.
 */
#include "gui/glyphs/glyph_about_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

QStringList GlyphAboutDialog::lines()
{
    return {QStringLiteral("外字ファイルの拡張子は､"),
            QStringLiteral("大文字TLL  中文字TLM　小文字TLSです。"),
            QStringLiteral("マウス左ボタン ダブルクリックで編集画面"),
            QStringLiteral("マウス右ボタン ダブルクリックでBMPファイルを作成します。"),
            QStringLiteral("※外字操作は､自動切換え時に行わないでください。")};
}

GlyphAboutDialog::GlyphAboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("外字について"));
    // A copy of the dialog's own font, so just the size differs from the other boxes.
    QFont text_font = font();
    text_font.setPointSize(12);
    auto* layout = new QVBoxLayout(this);
    for (const QString& line : lines()) {
        auto* label = new QLabel(line, this);
        label->setFont(text_font);
        layout->addWidget(label);
    }
}

void GlyphAboutDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter is the OK command, as Esc is Cancel: either ends the box.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Other keys go to the base class, which closes the box on Esc.
    QDialog::keyPressEvent(event);
}
