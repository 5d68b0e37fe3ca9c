// A settings dialog with a bulk run of a few 30-second corrections, to drive the bulk-run
// skeleton of every bulk dialog against the simulator.
#pragma once

#include <functional>

#include "gui/dialogs/settings_dialog.h"

class BulkTestDialog : public SettingsDialog {
    Q_OBJECT
public:
    BulkTestDialog(const DialogContext& context, int steps, int period_ms);

    tqz::BulkStart start(bool confirm, bool check_link);

    QPushButton* close_button() const { return close_; }
    QStringList percent_texts;  // every text the percentage box showed, in order
    int finished = 0;           // how often the finish ran
    // When set, a step runs this instead of sending the correction.
    std::function<void(tqz::Session&, int step)> step;
    // When set, runs in the finish, at the moment the run ends.
    std::function<void()> on_finished;

protected:
    void bulk_finished() override
    {
        ++finished;
        if (on_finished)
            on_finished();
    }

private:
    int steps_;
    int period_ms_;
    QPushButton* close_ = nullptr;
};
