#include "gui/dialogs/pages/listing_frame.h"

#include <QVBoxLayout>

#include "gui/dialogs/pages/listing_area.h"

void lay_out_listing_frame(QWidget* dialog, ListingArea* listing, std::initializer_list<ListingFrameRow> rows)
{
    auto* frame = new QVBoxLayout(dialog);
    frame->addWidget(listing, 0, Qt::AlignHCenter);
    for (const ListingFrameRow& row : rows) {
        if (QLayout* const* layout = std::get_if<QLayout*>(&row))
            frame->addLayout(*layout);
        else
            frame->addWidget(std::get<QWidget*>(row));
    }
}
