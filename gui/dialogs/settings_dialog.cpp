/*
 * Gives the settings dialogs their common behaviour: rows of controls bound to fields, sending,
 * bulk runs, closing and the Enter key. A control writes its field as soon as it changes, while a
 * "設定" button passes its SetCommand to send_with, which refuses a closed serial port and otherwise
 * lets the reentrancy guard run the command now or later. The dialog takes the reply window when
 * constructed and gives it back in done() or, at the latest, in the destructor. A bulk run reports
 * through the callbacks set up in the constructor, and its state decides whether the dialog may
 * close.
 */
#include "gui/dialogs/settings_dialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include "gui/dialogs/reply_windows.h"
#include "gui/dialogs/slave_address_follower.h"
#include "gui/link/serial_link.h"
#include "core/link/command_link.h"
#include "gui/link/reentrancy_guard.h"
#include "core/link/reply_dispatch.h"
#include "core/link/prompter.h"
#include "gui/text/cp932_codec.h"
#include "gui/ui/user_interface.h"

// The builder is called when the command is sent, not when the row is made, so the command carries
// the image's values of that moment.
SettingsDialog::SetCommand::SetCommand(std::string (*builder)(const tqz::ConfigImage&))
    : send_([builder](tqz::Session& session) { tqz::send_command(session, builder(session.image)); })
{
}

SettingsDialog::SetCommand::SetCommand(void (*sender)(tqz::Session&)) : send_(sender) {}

// context_ must be initialised before bulk_, which is given the session and the guard out of it.
// The callbacks capture `this`, so bulk_ must not outlive the dialog.
SettingsDialog::SettingsDialog(const DialogContext& context, const QString& template_caption, Replies replies,
                               QWidget* parent)
    : QDialog(parent), context_(context), replies_(replies),
      bulk_(context_.session, context_.guard, template_caption, this,
            {.close_enabled = [this](bool enabled) { set_close_enabled(enabled); },
             .step_done = [this](int step) { bulk_step_done(step); },
             .finished = [this] { bulk_finished(); },
             .stopped = [this](int last_step) { bulk_stopped(last_step); },
             .abort_pressed = [this] { abort_bulk(); }})
{
    setWindowTitle(template_caption);
    setModal(true);
    context_.reply_windows.take(this);
}

// Covers a dialog destroyed without done(). After done() the dialog is no longer on the stack and
// this changes nothing.
SettingsDialog::~SettingsDialog()
{
    context_.reply_windows.give_back(this);
}

// The position in the list is the address itself: "00" is at 0, "07" at 7, and the broadcast entry
// lands at kBroadcastAddress. fill_slave_address_combo stores the index as the address, so nothing
// may be inserted or reordered.
QStringList SettingsDialog::slave_address_entries(bool with_broadcast)
{
    QStringList entries;
    for (int address = 0; address < tqz::kBroadcastAddress; ++address)
        entries << QStringLiteral("%1").arg(address, 2, 10, QLatin1Char('0'));
    if (with_broadcast)
        entries << QStringLiteral("Bloadcast");
    return entries;
}

// Without the blocker, addItems on the emptied combo would select entry 0 and the connected
// handler would store that 0 in the field. A selection outside the entries shows as none.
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

// The handler keeps a reference to `field`, so the field must live as long as the combo. A stored
// value outside the entries shows as no selection and stays untouched until the operator picks
// one.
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
    // An empty SetCommand makes a row without a button, for values that are only stored.
    if (set)
        row.set = make_set_button(name, std::move(set));
    row.box = make_group(title, row.combo, row.set);
    return row;
}

// As with the choice row, `field` is held by reference and must outlive the edit. The text is set
// before the handler is connected, so opening the dialog never rewrites the field, even if its
// bytes would not survive the conversion to text and back.
SettingsDialog::SettingsRow SettingsDialog::make_text_row(const QString& title, const QString& name,
                                                          std::string& field, int max_length, SetCommand set,
                                                          Kept kept)
{
    SettingsRow row;
    row.edit = new QLineEdit(this);
    row.edit->setObjectName(name);
    row.edit->setMaxLength(max_length);
    row.edit->setText(from_cp932(field));
    // textChanged also fires when code sets the text, so a later setText on this edit is stored
    // like typing.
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

// The layout makes the box the parent of both widgets; row_set_button relies on this to get from a
// field to its button. The title becomes the accessible name only where the control has none of
// its own. Without a control, the stretch keeps the button at the right.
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

// The first selection is made before the connection, so `store` hears only later changes. It is
// never called with -1, which clearing the combo produces, and may therefore use the index
// unchecked against negative values.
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

// The "set_" prefix is what row_set_button looks for; a button named otherwise would not be
// pressed by Enter in its field.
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
        // An address beyond the list, such as broadcast in a combo without that entry, shows as no
        // selection, and the target itself is kept.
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

// With select_number at -1 the caption stays as it is. A number within the client slots adds that
// client's address straight after the text, so callers end the text with a space; other numbers
// show the text alone.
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

// True means the command must not be sent and the operator has been told why. Links that are not
// serial are never refused here.
bool SettingsDialog::refuse_closed_port()
{
    // A command written to a closed port would only be reported as "No Connect" 2.7 s later.
    if (!tqz::is_serial(link()) || context_.serial.is_open())
        return false;
    tqz::show_warning(context_.ui, "ポートが開いていません (" + context_.serial.device_of(link().com_port) +
                                       ")。\nインターフェイスと RS-232C/485 の設定を確かめてください。");
    return true;
}

// The guard may put the work off until the running link work has returned, and the dialog can be
// deleted by then: the QPointer turns the work into nothing in that case. The sender is copied
// into the lambda for the same reason, as the caller's object may be gone.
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

// The button is remembered because a bulk run enables and disables it, and closing_blocked reads
// that state. Result 2 is the same as reject() gives.
QPushButton* SettingsDialog::make_close_button(QWidget* parent)
{
    close_ = make_button(QStringLiteral("close"), QStringLiteral("Close"), parent);
    connect(close_, &QPushButton::clicked, this, [this] { done(2); });
    return close_;
}

void SettingsDialog::abort_bulk()
{
    bulk_.abort();
}

// close_ is null in a dialog that never called make_close_button.
void SettingsDialog::set_close_enabled(bool enabled)
{
    if (close_)
        close_->setEnabled(enabled);
}

// A run blocks closing while the Close button is disabled or does not exist. A run that leaves the
// button enabled may be closed over, and done() then ends it.
bool SettingsDialog::closing_blocked() const
{
    return bulk_running() && !(close_ && close_->isEnabled());
}

// The run is ended first, while the dialog still has the reply window. That is given back here and
// not left to the destructor, because a closed dialog object can live on and would go on receiving
// replies meant for the one below it.
void SettingsDialog::done(int result)
{
    bulk_.end_with_dialog();
    context_.reply_windows.give_back(this);
    QDialog::done(result);
}

// Esc arrives here, and so does QDialog::closeEvent. Unlike the window's close button, Esc during
// a blocked run does not abort it.
void SettingsDialog::reject()
{
    if (closing_blocked())
        return;
    done(2);
}

void SettingsDialog::closeEvent(QCloseEvent* event)
{
    // During a blocked run the window's close button asks for the run to be aborted and leaves the
    // dialog open.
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
        // By the time this runs the dialog may have been deleted or already closed, hence both
        // tests. close() comes through closeEvent again, so a run started meanwhile is still
        // respected.
        context_.guard.run_or_defer([self] {
            if (self && self->isVisible())
                self->close();
        });
        return;
    }
    QDialog::closeEvent(event);
}

// The nearest group box decides: if it has no "設定" button the result is null, even when a box
// further out has one. Null also comes back for no field or a field outside any group box.
QPushButton* SettingsDialog::row_set_button(QWidget* field) const
{
    // A row is a group box holding its control and its "設定" button (make_group).
    for (QWidget* widget = field ? field->parentWidget() : nullptr; widget && widget != this;
         widget = widget->parentWidget()) {
        auto* box = qobject_cast<QGroupBox*>(widget);
        if (!box)
            continue;
        // Direct children only, so that the button of a row nested inside this box is not taken
        // for its own.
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
            // A disabled button still uses up the key; passing it on would press the dialog's
            // default button instead.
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

// A failed write is shown to the operator here, so callers need the result only to decide what to
// do next, not to report it.
bool SettingsDialog::write_preference(std::string_view key, std::string_view value)
{
    const tqz::PreferenceWriteResult result = context_.preferences.write(key, value);
    if (!result.ok)
        tqz::show_warning(context_.ui, "環境設定を保存できません\n" + result.error);
    return result.ok;
}
