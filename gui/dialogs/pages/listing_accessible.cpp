/*
 * Presents the painted rows of a ListingArea to assistive technology as a list with one child per
 * entry. The factory makes a ListingAccessible for an area; that object reads the rows afresh for
 * each question and creates its children on demand, keeping their ids by index. Children hold only
 * the list and an index, so text and place follow the area's current rows. Indexes count entries
 * and skip headings, which entries() and entry_rect() must do in the same way.
 */
#include "gui/dialogs/pages/listing_accessible.h"

#include <mutex>

#include "gui/dialogs/pages/listing_area.h"

namespace {

// One entry of the list. It holds no text of its own: it reads its row when asked, so it
// never shows an entry the area no longer draws.
class ListingEntryAccessible : public QAccessibleInterface {
public:
    // The list pointer is not owned. It stays good because the list deletes its registered entries
    // in its own destructor.
    ListingEntryAccessible(ListingAccessible* list, int index) : list_(list), index_(index) {}

    // The list is asked first: entries() goes through the widget, which must still exist. An entry
    // whose index the rows no longer reach turns invalid, and state() then reports it as
    // invisible.
    bool isValid() const override { return list_->isValid() && index_ < list_->entries().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return list_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return {};
        const QStringList entries = list_->entries();
        return index_ < entries.size() ? entries[index_] : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return list_->entry_rect(index_); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid();
        return state;
    }

private:
    ListingAccessible* list_;
    int index_;
};

// Qt offers class names to its factories and takes null to mean "not mine". The name comparison is
// what justifies the static cast, so it must stay equal to the class name that Q_OBJECT gives the
// area.
QAccessibleInterface* listing_factory(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("ListingArea") && object && object->isWidgetType())
        return new ListingAccessible(static_cast<ListingArea*>(object));
    return nullptr;
}

}  // namespace

ListingAccessible::ListingAccessible(ListingArea* area) : QAccessibleWidget(area, QAccessible::List) {}

ListingAccessible::~ListingAccessible()
{
    // Qt's accessibility cache owns the registered entries; deleting them by id also removes them
    // from that cache, so none is left pointing at this list.
    for (const auto& [index, id] : children_)
        QAccessible::deleteAccessibleInterface(id);
}

ListingArea* ListingAccessible::area() const
{
    return static_cast<ListingArea*>(widget());
}

QStringList ListingAccessible::entries() const
{
    QStringList entries;
    for (const ListingRow& row : area()->rows()) {
        if (!row.heading)
            entries << row.text;
    }
    return entries;
}

QRect ListingAccessible::entry_rect(int index) const
{
    // Counts entries only: with one heading followed by three entries, index 0 is the second row.
    // The result is in screen coordinates, which childAt() relies on, and an index without an
    // entry gives an empty rectangle.
    int at = 0;
    for (const ListingRow& row : area()->rows()) {
        if (row.heading)
            continue;
        if (at++ == index) {
            const QRect local = area()->row_rect(row);
            return QRect(area()->mapToGlobal(local.topLeft()), local.size());
        }
    }
    return {};
}

int ListingAccessible::childCount() const
{
    return static_cast<int>(entries().size());
}

QAccessibleInterface* ListingAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // Each index gets one interface, made at the first request and found by its id later, so
    // repeated calls return the same object. The map is mutable because this happens in a const
    // method.
    const auto found = children_.find(index);
    if (found != children_.end())
        return QAccessible::accessibleInterface(found->second);
    auto* entry = new ListingEntryAccessible(const_cast<ListingAccessible*>(this), index);
    children_[index] = QAccessible::registerAccessibleInterface(entry);
    return entry;
}

int ListingAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Only entries that child() has already handed out can be found; any other interface gives -1.
    for (const auto& [index, id] : children_) {
        if (QAccessible::accessibleInterface(id) == child)
            return index;
    }
    return -1;
}

QAccessibleInterface* ListingAccessible::childAt(int x, int y) const
{
    for (int index = 0; index < childCount(); ++index) {
        if (entry_rect(index).contains(x, y))
            return child(index);
    }
    return nullptr;
}

QString ListingAccessible::text(QAccessible::Text kind) const
{
    // Without headings, the description falls through to the widget's own, as do the other kinds
    // of text.
    if (kind == QAccessible::Description) {
        QStringList headings;
        for (const ListingRow& row : area()->rows()) {
            if (row.heading)
                headings << row.text;
        }
        if (!headings.isEmpty())
            return headings.join(QLatin1Char(' '));
    }
    return QAccessibleWidget::text(kind);
}

void install_listing_accessible()
{
    static std::once_flag installed;
    // Each ListingArea constructor calls this; the flag lets only the first call install the
    // factory.
    std::call_once(installed, [] { QAccessible::installFactory(listing_factory); });
}
