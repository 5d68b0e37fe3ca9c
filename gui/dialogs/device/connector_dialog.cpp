/*
 * Builds the connector part that several dialogs share: a combo box of pages for each input and
 * one button for the whole group. A choice goes into the session's image at once, while the
 * command passed in by the derived dialog is left to the button.
 */
#include "gui/dialogs/device/connector_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

QStringList ConnectorDialog::page_entries(const tqz::ConfigImage& image)
{
    QStringList entries;
    const int pages = tqz::page_count(image);
    // Pages count from 1 but list positions from 0, so a stored 0 selects "001".
    for (int page = 1; page <= pages; ++page)
        entries << QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0'));
    return entries;
}

QGroupBox* ConnectorDialog::make_connector_group(SetCommand set)
{
    const QString title = QStringLiteral("コネクター番号割り付け");
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    const QStringList pages = page_entries(image());
    for (int input = 0; input < tqz::kConnectorInputs; ++input) {
        // The handler below keeps this reference, so the image must stay in place for as long as
        // the combo box can call it.
        std::int32_t& field = image().connector_page[static_cast<std::size_t>(input)];
        const QString label = QStringLiteral("No.%1").arg(input + 1);
        auto* combo = make_combo(
            QStringLiteral("connector_%1").arg(input + 1), pages, field,
            [this, &field](int index) {
                // Choosing the same page again must not mark the settings as unsaved.
                if (field == index)
                    return;
                field = index;
                context().mark_unsaved();
            },
            box);
        combo->setAccessibleName(title + QLatin1Char(' ') + label);
        auto* caption = new QLabel(label, box);
        caption->setBuddy(combo);
        // Two columns of four, No.1..No.4 on the left.
        const int row = input % 4;
        // No.6 is input 5: row 1, caption in column 2 and combo box in column 3.
        const int column = (input / 4) * 2;
        grid->addWidget(caption, row, column);
        grid->addWidget(combo, row, column + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    QPushButton* button = make_set_button(QStringLiteral("connectors"), std::move(set));
    // Row 4 is the first one below the four rows of inputs.
    grid->addWidget(button, 4, 3, Qt::AlignRight);
    return box;
}
