// "外字について": five lines on the glyph files and the lists' mouse actions. No buttons: Enter,
// Esc and the close box end it.
#pragma once

#include <QDialog>
#include <QStringList>

class GlyphAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit GlyphAboutDialog(QWidget* parent = nullptr);

    static QStringList lines();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
