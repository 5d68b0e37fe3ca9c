/*
 * Shows the communication trace as a list and keeps it in step with the trace object. The
 * constructor copies the lines held so far and then registers append for new ones; the destructor
 * takes that callback off. A delegate measures and paints each row with wrapped text. Saving
 * writes the trace's own text, not the rows, and clearing empties both.
 */
#include "gui/link/trace_window.h"

#include <algorithm>

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/model/atomic_file.h"
#include "gui/ui/user_interface.h"

namespace {

// A line as the window shows it: the fields two spaces apart (the saved file keeps the tabs).
QString shown(const std::string& line)
{
    return QString::fromStdString(line).replace(QLatin1Char('\t'), QLatin1String("  "));
}

// A line is wrapped anywhere, not only at spaces: a title command is one long word, and its
// title text, at the end, must show.
class TraceLineDelegate : public QStyledItemDelegate {
public:
    explicit TraceLineDelegate(QListWidget* view) : QStyledItemDelegate(view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Taken from the viewport, so the wrap follows the window: a viewport of 300 pixels leaves
        // 298 for text. The minimum of 40 keeps a very narrow view from giving a zero or negative
        // width.
        const int width = std::max(40, view_->viewport()->width() - 2 * kMargin);
        // The height of 1 << 20 is only room to wrap in; the rectangle returned has the height the
        // text needs.
        const QRect text = option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), kFlags,
                                                           index.data(Qt::DisplayRole).toString());
        return QSize(width, text.height() + 2 * kMargin);
    }

    // The style draws the row with its text removed, which leaves the background and selection,
    // and the text is then painted on top. Flags and margin must match those of sizeHint, or
    // wrapped lines would be cut off.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        QStyle* style = item.widget ? item.widget->style() : view_->style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
        painter->save();
        painter->setPen(item.palette.color(item.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                               : QPalette::Text));
        painter->drawText(item.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin), kFlags, text);
        painter->restore();
    }

private:
    static constexpr int kMargin = 1;
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
    QListWidget* view_;
};

}  // namespace

TraceWindow::TraceWindow(tqz::LinkTrace& trace, UserInterface& ui, QWidget* parent)
    : QWidget(parent, Qt::Window), trace_(trace), ui_(ui)
{
    setObjectName(QStringLiteral("trace_window"));
    setWindowTitle(QStringLiteral("通信ログ"));
    auto* layout = new QVBoxLayout(this);
    // A list, one row per frame or reply, so that assistive technology reads it line by line.
    view_ = new QListWidget(this);
    view_->setObjectName(QStringLiteral("trace"));
    view_->setAccessibleName(QStringLiteral("通信ログ"));
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A title command is longer than a line of the window; wrapped, its title text shows.
    view_->setItemDelegate(new TraceLineDelegate(view_));
    // Adjust lays the rows out again after a resize, so that their heights are measured for the
    // new width.
    view_->setResizeMode(QListView::Adjust);
    // Batched layout handles the rows in portions between events, which keeps the window
    // responsive with a long trace.
    view_->setLayoutMode(QListView::Batched);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(view_, 1);

    auto* buttons = new QHBoxLayout;
    auto* save_button = new QPushButton(QStringLiteral("保存"), this);
    save_button->setObjectName(QStringLiteral("save"));
    auto* clear_button = new QPushButton(QStringLiteral("クリア"), this);
    clear_button->setObjectName(QStringLiteral("clear"));
    auto* close_button = new QPushButton(QStringLiteral("閉じる"), this);
    close_button->setObjectName(QStringLiteral("close"));
    connect(save_button, &QPushButton::clicked, this, &TraceWindow::save);
    connect(clear_button, &QPushButton::clicked, this, &TraceWindow::clear);
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(save_button);
    buttons->addWidget(clear_button);
    buttons->addStretch(1);
    buttons->addWidget(close_button);
    layout->addLayout(buttons);
    resize(900, 420);

    QStringList lines;
    for (const std::string& line : trace_.lines())
        lines << shown(line);
    view_->addItems(lines);
    // Registered after the copy above, so a line is not added twice. The callback holds this
    // window and must be removed before the window goes.
    trace_.set_on_line([this](const std::string& line) { append(line); });
}

TraceWindow::~TraceWindow()
{
    // The trace has to outlive the window, as it is still used here.
    trace_.set_on_line(nullptr);
}

// Adds one row and drops the oldest ones beyond the trace's capacity: with room for 100 lines, the
// 101st removes row 0. takeItem passes ownership to the caller, hence the delete.
void TraceWindow::append(const std::string& line)
{
    QScrollBar* bar = view_->verticalScrollBar();
    // Read before the row is added, since a new row can move the maximum. A reader who has
    // scrolled up keeps the position; one at the end follows the new lines.
    const bool at_end = bar->value() == bar->maximum();
    view_->addItem(shown(line));
    // The window keeps as many lines as the trace does.
    while (view_->count() > static_cast<int>(trace_.capacity()))
        delete view_->takeItem(0);
    if (at_end)
        view_->scrollToBottom();
}

// Gives the rows as displayed, with spaces where the saved file has tabs.
QString TraceWindow::shown_text() const
{
    QStringList lines;
    for (int row = 0; row < view_->count(); ++row)
        lines << view_->item(row)->text();
    return lines.join(QLatin1Char('\n'));
}

void TraceWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // It opens at the newest line.
    view_->scrollToBottom();
    // NoUpdate makes the newest line current for the keyboard without selecting it. An empty list
    // has no row to set.
    if (view_->count() > 0)
        view_->setCurrentRow(view_->count() - 1, QItemSelectionModel::NoUpdate);
}

void TraceWindow::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget window does not close on Escape as a QDialog does. Escape with a modifier
    // goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TraceWindow::save()
{
    const std::optional<QString> file = ui_.choose_save_file(QStringLiteral("通信ログの保存"),
                                                             QStringLiteral("テキスト(*.txt);;すべて(*.*)"));
    // Without a chosen file nothing is written and no message appears.
    if (!file)
        return;
    // The result holds a value only when the write failed.
    if (const auto error = tqz::write_file_atomically(file->toStdString(), trace_.text()))
        tqz::show_warning(ui_, "Can't file open");
}

void TraceWindow::clear()
{
    // The trace is emptied along with the list; otherwise a later save, or a window opened anew,
    // would bring the old lines back.
    trace_.clear();
    view_->clear();
}
