// The list of one glyph size ("外字一覧（大文字）", ...): one page of glyphs at a time with
// their numbers, the page selector, the size's list file (New, Open, Save, Save As), register
// all and read all with their progress ("高速": each glyph once the reply to the one before
// came), the editor on a left double-click and a cell's bitmap on a right double-click. Close
// always works: during a run it ends the run where it got to.
#pragma once

#include <vector>

#include <QTimer>

#include "gui/dialogs/settings_dialog.h"
#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_transfer.h"

class PixelView;
class QCheckBox;
class QComboBox;
class QLineEdit;

class GlyphListDialog : public SettingsDialog {
    Q_OBJECT
public:
    GlyphListDialog(const DialogContext& context, tqz::GlyphSize size, QWidget* parent = nullptr);

    // A glyph read into this size: the page shows it.
    void reply_dispatched(const tqz::DispatchResult& result) override;
    void done(int result) override;
    // 中止 of a glyph run: it ends once the reply it waits for has come (or timed out); the
    // progress stays where it got to.
    void abort_bulk() override;

    // The pacing of the two runs (2000 ms a glyph to register, 300 ms a tick to read; tests
    // take less).
    void set_run_periods(int register_ms, int read_ms);
    bool glyph_run_active() const { return run_timer_.isActive(); }

    // Cell i of the page (the upper row first) and its number box.
    PixelView* cell(int i) const { return cells_[static_cast<std::size_t>(i)]; }
    QLineEdit* number_box(int i) const { return numbers_[static_cast<std::size_t>(i)]; }

    // Left double-click on cell i: the registration's editor (not during a run, which works
    // on the same registration number).
    void open_editor(int cell);
    // Right double-click on cell i: its picture as shown, into a bitmap file.
    void export_bitmap(int cell);

private:
    void show_page();
    void page_changed(int page);
    void new_list();
    void open_list();
    void save_list();
    void save_list_as();
    void start_run(tqz::GlyphBulkMode mode);
    void run_tick();

    tqz::GlyphSize size_;
    std::vector<PixelView*> cells_;
    std::vector<QLineEdit*> numbers_;
    QComboBox* page_ = nullptr;
    QCheckBox* fast_ = nullptr;  // "高速": both runs paced by the replies
    QTimer run_timer_;
    bool abort_requested_ = false;
    int register_period_ms_ = tqz::kGlyphRegisterPeriodMs;
    int read_period_ms_ = tqz::kGlyphReadPeriodMs;
};
