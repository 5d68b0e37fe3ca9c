// The title editor: the text of each title line, eight lines at a time in a listing, one
// title ("設定") or all 256 titles ("全設定", one per 600 ms tick, or each once the reply to
// the one before came with "高速") sent with "CA"; the
// titles read from or written to a CSV file ("CSVから読み込む", "CSVに書き出す").
//
// The box shows the selected line's title (device glyphs as private-use characters, see
// text/title_text.h) and stores it back only when the operator edits it, so that opening
// and closing the editor never changes a title, and marks the data as changed only when an
// edit changed the title. The box refuses, as they are typed, the characters the device would
// refuse at send (text/title_check.h), naming the character; it offers to turn ASCII and
// half-width katakana into their full-width forms, and once the operator said yes it does so
// for the rest of the dialog's opening without asking again.
#pragma once

#include <optional>

#include "gui/dialogs/settings_dialog.h"
#include "core/link/bulk_steps.h"

class ListingArea;
class QCheckBox;
class QComboBox;
class QLineEdit;

class TitleDialog : public SettingsDialog {
    Q_OBJECT
public:
    explicit TitleDialog(const DialogContext& context, QWidget* parent = nullptr);

    void done(int result) override;

    // Tests run the all-titles run faster; the program keeps 600 ms.
    void set_run_period_ms(int period_ms) { run_period_ms_ = period_ms; }
    ListingArea* listing() const { return listing_; }

private:
    void choose_line(int line);
    void store_edit(const QString& text);
    // The text to keep of an edit that brought in a character the device refuses: its
    // full-width form when the operator wants that and it fits; nullopt to undo the edit.
    std::optional<QString> settle_refused(const QString& text, const QString& before);
    void send_selected();
    void send_all();
    void import_csv();  // "CSVから読み込む": the titles of a CSV file
    void export_csv();  // "CSVに書き出す"

    ListingArea* listing_ = nullptr;
    QComboBox* lines_ = nullptr;
    QLineEdit* title_ = nullptr;
    QCheckBox* fast_ = nullptr;  // "高速": paced by the replies
    int run_period_ms_ = tqz::kTitleRunPeriodMs;
    bool saved_input_method_open_ = false;
    bool convert_half_width_ = false;
};
