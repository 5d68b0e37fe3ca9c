#include "gui/ui/dialog_size.h"

#include <algorithm>

#include <QDialog>
#include <QLayout>

namespace {

// Room for the window's icon and its buttons beside the caption.
constexpr int kCaptionFrame = 140;

}  // namespace

void fix_dialog_size(QDialog* dialog)
{
    dialog->ensurePolished();
    if (QLayout* layout = dialog->layout())
        layout->activate();
    const QSize hint = dialog->sizeHint();
    // The caption's font is the window manager's, usually a little larger than the dialog's.
    const int caption = dialog->fontMetrics().horizontalAdvance(dialog->windowTitle()) * 6 / 5 +
                        kCaptionFrame;
    dialog->setFixedSize(std::max(hint.width(), caption), hint.height());
}
