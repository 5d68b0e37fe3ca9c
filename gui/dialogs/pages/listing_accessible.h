// What assistive technology sees of a ListingArea: a list ("スケジュール一覧", ...) with one
// item per entry, named by the entry's text as the area draws it now; the column headings are
// the list's description. Installed for every ListingArea by install_listing_accessible().
#pragma once

#include <map>

#include <QAccessibleWidget>

class ListingArea;

class ListingAccessible : public QAccessibleWidget {
public:
    explicit ListingAccessible(ListingArea* area);
    ~ListingAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;

    ListingArea* area() const;
    // The entries (the rows that are no heading), in the area's order.
    QStringList entries() const;
    QRect entry_rect(int index) const;

private:
    mutable std::map<int, QAccessible::Id> children_;
};

// The factory that gives each ListingArea its ListingAccessible (once per program).
void install_listing_accessible();
