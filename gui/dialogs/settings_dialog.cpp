#include "gui/dialogs/settings_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

#include "gui/dialogs/reply_windows.h"
#include "gui/dialogs/slave_address_follower.h"
#include "gui/link/serial_link.h"
#include "core/link/command_link.h"
#include "gui/link/reentrancy_guard.h"
#include "core/link/reply_dispatch.h"
#include "core/link/prompter.h"
#include "core/model/escaped_text.h"
#include "gui/text/cp932_codec.h"
#include "gui/ui/user_interface.h"

SettingsDialog::SetCommand::SetCommand(std::string (*builder)(const tqz::ConfigImage&))
    : send_([builder](tqz::Session& session) { tqz::send_command(session, builder(session.image)); })
{
}

SettingsDialog::SetCommand::SetCommand(void (*sender)(tqz::Session&)) : send_(sender) {}

SettingsDialog::SettingsDialog(const DialogContext& context, const QString& template_caption, Replies replies,
                               QWidget* parent)
    : QDialog(parent), context_(context), replies_(replies), run_name_(template_caption)
{
    setWindowTitle(template_caption);
    setModal(true);
    context_.reply_windows.take(this);
    bulk_timer_.setTimerType(Qt::PreciseTimer);
    connect(&bulk_timer_, &QTimer::timeout, this, &SettingsDialog::bulk_tick);
}

SettingsDialog::~SettingsDialog()
{
    context_.reply_windows.give_back(this);
}

QStringList SettingsDialog::slave_address_entries(bool with_broadcast)
{
    QStringList entries;
    for (int address = 0; address < tqz::kBroadcastAddress; ++address)
        entries << QStringLiteral("%1").arg(address, 2, 10, QLatin1Char('0'));
    if (with_broadcast)
        entries << QStringLiteral("Bloadcast");
    return entries;
}

void SettingsDialog::refill(QComboBox* combo, const QStringList& entries, int selected)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(entries);
    combo->setCurrentIndex(selected >= 0 && selected < entries.size() ? selected : -1);
}

void SettingsDialog::store_changed(Kept kept)
{
    if (kept == Kept::in_settings_file)
        context_.mark_unsaved();
}

SettingsDialog::SettingsRow SettingsDialog::make_choice_row(const QString& title, const QString& name,
                                                            const QStringList& entries, std::int32_t& field,
                                                            SetCommand set, Kept kept)
{
    SettingsRow row;
    row.combo = make_combo(
        name, entries, field,
        [this, &field, kept](int index) {
            if (field == index)
                return;
            field = index;
            store_changed(kept);
        },
        this);
    if (set)
        row.set = make_set_button(name, std::move(set));
    row.box = make_group(title, row.combo, row.set);
    return row;
}

SettingsDialog::SettingsRow SettingsDialog::make_text_row(const QString& title, const QString& name,
                                                          std::string& field, int max_length, SetCommand set,
                                                          Kept kept)
{
    SettingsRow row;
    row.edit = new QLineEdit(this);
    row.edit->setObjectName(name);
    row.edit->setMaxLength(max_length);
    row.edit->setText(from_cp932(field));
    connect(row.edit, &QLineEdit::textChanged, this, [this, &field, kept, max_length](const QString& text) {
        const std::string bytes = to_cp932(text.left(max_length));
        if (field == bytes)
            return;
        field = bytes;
        store_changed(kept);
    });
    if (set)
        row.set = make_set_button(name, std::move(set));
    row.box = make_group(title, row.edit, row.set);
    return row;
}

QGroupBox* SettingsDialog::make_group(const QString& title, QWidget* control, QWidget* button)
{
    auto* box = new QGroupBox(title, this);
    auto* layout = new QHBoxLayout(box);
    if (control) {
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
        layout->addWidget(control, 1);
    } else {
        layout->addStretch(1);
    }
    if (button)
        layout->addWidget(button);
    return box;
}

QComboBox* SettingsDialog::make_combo(const QString& name, const QStringList& entries, int selected,
                                      std::function<void(int)> store, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(entries);
    combo->setCurrentIndex(selected >= 0 && selected < entries.size() ? selected : -1);
    combo->setMaxVisibleItems(12);
    if (store) {
        connect(combo, &QComboBox::currentIndexChanged, combo, [store = std::move(store)](int index) {
            if (index >= 0)
                store(index);
        });
    }
    return combo;
}

QPushButton* SettingsDialog::make_button(const QString& name, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Enter presses only the button a dialog makes its default (id 1 where a dialog has
    // one), never whichever button happens to follow the focus.
    button->setAutoDefault(false);
    return button;
}

QPushButton* SettingsDialog::make_set_button(const QString& name, SetCommand set)
{
    auto* button = make_button(QStringLiteral("set_") + name, QStringLiteral("設定"), this);
    connect(button, &QPushButton::clicked, this, [this, set = std::move(set)] { send_with(set); });
    return button;
}

void SettingsDialog::fill_slave_address_combo(QComboBox* combo, bool with_broadcast)
{
    combo->clear();
    combo->addItems(slave_address_entries(with_broadcast));
    const tqz::LinkState& state = link();
    if (tqz::uses_slave_address(state)) {
        combo->setEnabled(true);
        combo->setCurrentIndex(state.target_address < combo->count() ? state.target_address : -1);
    } else {
        combo->setCurrentIndex(-1);
        combo->setEnabled(false);
    }
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            link().target_address = index;
    });
    // Another dialog may change the shared target while this one is open.
    if (!combo->findChild<SlaveAddressFollower*>(QString(), Qt::FindDirectChildrenOnly))
        new SlaveAddressFollower(combo, link());
}

QComboBox* SettingsDialog::make_slave_address_combo(bool with_broadcast, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("slave_address"));
    combo->setMaxVisibleItems(12);
    fill_slave_address_combo(combo, with_broadcast);
    return combo;
}

QGroupBox* SettingsDialog::make_slave_address_group(bool with_broadcast)
{
    return make_group(QStringLiteral("スレーブアドレス"), make_slave_address_combo(with_broadcast, this),
                      nullptr);
}

void SettingsDialog::apply_client_title(const QString& title_text)
{
    const int number = link().select_number;
    if (number == -1)
        return;
    QString title = title_text;
    if (number >= 0 && number < tqz::kClientSlots)
        title += QString::fromStdString(link().clients[static_cast<std::size_t>(number)].address);
    setWindowTitle(title);
}

void SettingsDialog::send(const std::string& command)
{
    send_with([command](tqz::Session& s) { tqz::send_command(s, command); });
}

bool SettingsDialog::refuse_closed_port()
{
    // A command written to a closed port would only be reported as "No Connect" 2.7 s later.
    if (!tqz::is_serial(link()) || context_.serial.is_open())
        return false;
    tqz::show_warning(context_.ui, "ポートが開いていません (" + context_.serial.device_of(link().com_port) +
                                       ")。\nインターフェイスと RS-232C/485 の設定を確かめてください。");
    return true;
}

void SettingsDialog::send_with(const std::function<void(tqz::Session&)>& sender)
{
    if (refuse_closed_port())
        return;
    const QPointer<SettingsDialog> self(this);
    context_.guard.run_or_defer([self, sender] {
        if (self)
            sender(self->session());
    });
}

QPushButton* SettingsDialog::make_close_button(QWidget* parent)
{
    close_ = make_button(QStringLiteral("close"), QStringLiteral("Close"), parent);
    connect(close_, &QPushButton::clicked, this, [this] { done(2); });
    return close_;
}

QWidget* SettingsDialog::make_progress_group(QWidget* parent, Percent percent)
{
    auto* group = new QWidget(parent);
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(group);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("進行状況"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    layout->addWidget(progress_, 1);
    abort_ = make_button(QStringLiteral("abort"), QStringLiteral("中止"), group);
    abort_->setEnabled(false);
    connect(abort_, &QPushButton::clicked, this, &SettingsDialog::abort_bulk);
    if (percent == Percent::none) {
        layout->addWidget(abort_);
        return group;
    }
    percent_ = new QLineEdit(group);
    percent_->setObjectName(QStringLiteral("percent"));
    percent_->setAccessibleName(QStringLiteral("％"));
    percent_->setReadOnly(true);
    percent_->setAlignment(Qt::AlignCenter);
    percent_->setFixedWidth(percent_->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    layout->addWidget(percent_);
    layout->addWidget(new QLabel(QStringLiteral("％"), group));
    layout->addWidget(abort_);
    return group;
}

tqz::BulkStart SettingsDialog::start_bulk(tqz::BulkRunPlan plan, int period_ms, bool confirm, bool check_link)
{
    tqz::BulkStart result = tqz::BulkStart::busy;
    context_.guard.run_if_free([&] {
        if (plan.reads_from_device && tqz::refuse_broadcast_read(session()))
            result = tqz::BulkStart::declined;
        else
            result = tqz::start_bulk_run(session(), confirm, check_link);
    });
    if (result != tqz::BulkStart::started)
        return result;
    bulk_plan_ = std::move(plan);
    bulk_last_step_ = 0;
    // A device that does not answer one step answers none of the next: one "No Connect" ends
    // the run, paced or fast, instead of a box every few steps.
    link().bulk_stops_at_no_answer = 1;
    abort_requested_ = false;
    aborted_ = false;
    run_started_ = std::chrono::steady_clock::now();
    if (abort_)
        abort_->setEnabled(true);
    if (progress_) {
        progress_->setRange(0, bulk_plan_.step_count);
        progress_->setValue(0);
    }
    set_close_enabled(false);
    // A fast run ticks every millisecond while it waits for replies; a coarse timer would
    // round that up to several.
    bulk_timer_.setTimerType(period_ms < 20 ? Qt::PreciseTimer : Qt::CoarseTimer);
    bulk_timer_.start(period_override_ms_ > 0 ? period_override_ms_ : period_ms);
    return result;
}

void SettingsDialog::bulk_tick()
{
    // A tick that comes while other link work (or the previous tick) still runs is skipped.
    context_.guard.run_if_free([this] {
        if (abort_requested_) {
            if (!tqz::abort_bulk_run(link()))
                return;  // the reply the run waits for comes (or times out) first
            aborted_ = true;
            end_bulk(tqz::BulkTickStatus::stopped);
            return;
        }
        const tqz::BulkTickResult tick = tqz::bulk_run_tick(session(), bulk_plan_);
        if (tick.step != 0)
            bulk_last_step_ = tick.step;
        if (percent_ && (tick.step != 0 || tick.progress_cleared))
            percent_->setText(QString::fromStdString(tick.percent_text));
        // The last step that still waits for its reply leaves the bar where the step before
        // put it, as a run that finishes in the tick of its last step does.
        const bool last_waits = tick.step == bulk_plan_.step_count &&
                                tick.status == tqz::BulkTickStatus::running;
        if (progress_ && tick.progress_cleared)
            progress_->setValue(0);
        else if (progress_ && tick.step != 0 && !last_waits)
            progress_->setValue(progress_->value() + 1);
        if (tick.status == tqz::BulkTickStatus::running) {
            bulk_step_done(tick.step);
            return;
        }
        end_bulk(tick.status);
    });
}

void SettingsDialog::end_bulk(tqz::BulkTickStatus status)
{
    // Finished or stopped: the run is over. A stopped run leaves the dialog open with the
    // error shown by the link; a finished one may close it.
    bulk_timer_.stop();
    set_close_enabled(true);
    if (abort_)
        abort_->setEnabled(false);
    show_outcome(status);
    if (status == tqz::BulkTickStatus::finished)
        bulk_finished();
    else
        bulk_stopped(bulk_last_step_);
}

void SettingsDialog::show_outcome(tqz::BulkTickStatus status)
{
    if (status == tqz::BulkTickStatus::finished) {
        const auto elapsed = std::chrono::steady_clock::now() - run_started_;
        const long long seconds =
            (std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() + 500) / 1000;
        outcome_ = QStringLiteral("%1: 完了 (%2 ステップ, %3 秒)")
                       .arg(run_name_)
                       .arg(bulk_plan_.step_count)
                       .arg(seconds);
    } else if (aborted_) {
        outcome_ = QStringLiteral("%1: ステップ %2 で中止").arg(run_name_).arg(bulk_last_step_);
    } else {
        outcome_ = QStringLiteral("%1: ステップ %2 で停止").arg(run_name_).arg(bulk_last_step_);
        // The cause the link gave: "No Connect", "Answer が､きません", "E3", ...
        if (!link().last_failure.empty())
            outcome_ += QStringLiteral(" (%1)").arg(
                QString::fromStdString(tqz::escape_text(link().last_failure)));
    }
    set_bulk_outcome(outcome_);
}

void SettingsDialog::set_bulk_outcome(const QString& text)
{
    outcome_ = text;
    // The main window's status bar, until the next command or for 10 s.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* main = qobject_cast<QMainWindow*>(widget)) {
            main->statusBar()->showMessage(outcome_, 10000);
            break;
        }
    }
}

void SettingsDialog::abort_bulk()
{
    if (!bulk_running())
        return;
    abort_requested_ = true;
    if (abort_)
        abort_->setEnabled(false);  // taken: the run ends after the reply it waits for
}

void SettingsDialog::set_close_enabled(bool enabled)
{
    if (close_)
        close_->setEnabled(enabled);
}

bool SettingsDialog::closing_blocked() const
{
    return bulk_running() && !(close_ && close_->isEnabled());
}

void SettingsDialog::done(int result)
{
    if (bulk_running()) {
        bulk_timer_.stop();
        link().bulk_busy = 0;
        link().bulk_stops_at_no_answer = 0;
    }
    context_.reply_windows.give_back(this);
    QDialog::done(result);
}

void SettingsDialog::reject()
{
    if (closing_blocked())
        return;
    done(2);
}

void SettingsDialog::closeEvent(QCloseEvent* event)
{
    if (closing_blocked()) {
        event->ignore();
        abort_bulk();
        return;
    }
    if (context_.guard.busy()) {
        // Operator input waits for the link work that runs (a TCP/IP reply wait keeps the
        // window painted but takes no input); the close comes once it has returned.
        event->ignore();
        const QPointer<SettingsDialog> self(this);
        context_.guard.run_or_defer([self] {
            if (self && self->isVisible())
                self->close();
        });
        return;
    }
    QDialog::closeEvent(event);
}

QPushButton* SettingsDialog::row_set_button(QWidget* field) const
{
    // A row is a group box holding its control and its "設定" button (make_group).
    for (QWidget* widget = field ? field->parentWidget() : nullptr; widget && widget != this;
         widget = widget->parentWidget()) {
        auto* box = qobject_cast<QGroupBox*>(widget);
        if (!box)
            continue;
        for (QPushButton* button : box->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (button->objectName().startsWith(QStringLiteral("set_")))
                return button;
        }
        return nullptr;
    }
    return nullptr;
}

void SettingsDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // The buttons take no part in the default-button game (see make_button), so a
        // focused button passes Enter on to here: it presses that button, as on Windows.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button && button->isEnabled() && button->window() == this) {
            button->click();
            return;
        }
        // Enter in a field of a settings row presses that row's Set, not the default button.
        if (QPushButton* set = row_set_button(focusWidget())) {
            if (set->isEnabled())
                set->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool SettingsDialog::write_preference(std::string_view key, int value)
{
    const std::string text = std::to_string(value);
    return write_preference(key, std::string_view(text));
}

bool SettingsDialog::write_preference(std::string_view key, std::string_view value)
{
    const tqz::PreferenceWriteResult result = context_.preferences.write(key, value);
    if (!result.ok)
        tqz::show_warning(context_.ui, "環境設定を保存できません\n" + result.error);
    return result.ok;
}
