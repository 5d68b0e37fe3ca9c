// The schedule: for each day of the month 24 entries (pattern numbers) of hour, minute and
// page (a page, "PAS" or "---" off), the selected day's entries in a listing, one day sent
// with "SD" ("設定") or all 31 days one per 300 ms tick ("全設定", each once the reply to the
// one before came with "高速"; the dialog closes when the run is done). "日OFF" turns every
// entry of the day off, sending nothing.
//
// Off is stored as 257 in either page mode, so that it stays off when the mode changes.
#pragma once

#include "gui/dialogs/settings_dialog.h"
#include "core/link/bulk_steps.h"

class ListingArea;
class QCheckBox;
class QComboBox;

class ScheduleDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit ScheduleDialog(const DialogContext& context, QWidget* parent = nullptr);

    // Tests run the all-days run faster; the program keeps 300 ms.
    void set_run_period_ms(int period_ms) { run_period_ms_ = period_ms; }
    ListingArea* listing() const { return listing_; }

protected:
    void bulk_finished() override;

private:
    // The entry selected by the day and pattern number combos.
    std::int32_t&
    entry_field(std::array<std::array<std::int32_t, tqz::kScheduleEntries>, tqz::kScheduleDays>& fields);
    void store(std::int32_t& field, int value);
    void show_entry();
    void day_off();

    ListingArea* listing_ = nullptr;
    QComboBox* hour_ = nullptr;
    QComboBox* minute_ = nullptr;
    QComboBox* page_ = nullptr;
    QCheckBox* fast_ = nullptr;  // "高速": paced by the replies
    int run_period_ms_ = tqz::kScheduleRunPeriodMs;
};
