/*
 * Builds the smallest bulk dialog, a progress group above a close button, and hands the shared
 * bulk run a plan whose steps each send one correction unless the test supplies its own step.
 */
#include "bulk_test_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/link/command_link.h"
#include "core/link/commands.h"

BulkTestDialog::BulkTestDialog(const DialogContext& context, int steps, int period_ms)
    : SettingsDialog(context, QStringLiteral("bulk"), Replies::dispatched, nullptr), steps_(steps),
      period_ms_(period_ms)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(make_progress_group(this));
    close_ = make_close_button(this);
    layout->addWidget(close_);
    connect(percent_box(), &QLineEdit::textChanged, this,
            [this](const QString& text) { percent_texts << text; });
}

tqz::BulkStart BulkTestDialog::start(bool confirm, bool check_link)
{
    tqz::BulkRunPlan plan;
    plan.step_count = steps_;
    // The lambda looks at step anew on each call, so a test may set or replace it after start()
    // and the steps still to run follow the change.
    plan.perform_step = [this](tqz::Session& session, int number) {
        if (step)
            step(session, number);
        else
            tqz::send_command(session, tqz::thirty_second_correction_command());
    };
    return start_bulk(std::move(plan), period_ms_, confirm, check_link);
}
