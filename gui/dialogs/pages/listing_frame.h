// The frame of the dialogs with a listing area (title, schedule, title position, auto
// switching): the area centred on top at its own size, then the dialog's rows top to bottom:
// its settings, the progress of its run where it has one, its buttons.
#pragma once

#include <initializer_list>
#include <variant>

class ListingArea;
class QLayout;
class QWidget;

using ListingFrameRow = std::variant<QLayout*, QWidget*>;

// Gives `dialog` that frame, with `rows` in order below `listing`.
void lay_out_listing_frame(QWidget* dialog, ListingArea* listing,
                           std::initializer_list<ListingFrameRow> rows);
