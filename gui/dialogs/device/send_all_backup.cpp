// The send-all dialog's backup before a send and its way back to the newest backup.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/link/bulk_steps.h"
#include "core/link/prompter.h"
#include "core/model/backup_files.h"
#include "core/model/escaped_text.h"
#include "core/model/preferences.h"
#include "core/model/settings_file.h"
#include "gui/dialogs/device/send_all_dialog.h"
#include "gui/ui/user_interface.h"

namespace {

// Decodes the path's bytes with QFile::decodeName, the counterpart of the encodeName in
// store_backup_folder, so that a folder name outside ASCII reads in the field as it was typed.
QString path_text(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// "2026/01/05 09:30:00" of a backup's "20260105-093000".
QString stamp_text(const std::string& stamp)
{
    // The digits are taken by position, and index 8, the hyphen, is skipped. An empty stamp is not
    // rejected: its parts come out empty and the text is "// ::".
    const QString s = QString::fromStdString(stamp);
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(s.mid(0, 4), s.mid(4, 2), s.mid(6, 2), s.mid(9, 2), s.mid(11, 2), s.mid(13, 2));
}

}  // namespace

// Called once by the constructor; it fills backup_, backup_folder_ and restore_. The 設定 handler
// and push_to_devices read backup_, so the group has to exist before a click can reach them.
QWidget* SendAllDialog::make_backup_group()
{
    auto* group = new QGroupBox(QStringLiteral("バックアップ"), this);
    backup_ = new QCheckBox(QStringLiteral("送信前にバックアップ"), group);
    backup_->setObjectName(QStringLiteral("backup"));
    backup_->setAccessibleName(QStringLiteral("送信前にバックアップ"));
    backup_->setChecked(BackupRun::enabled(context().preferences));
    // Connected after setChecked, so that showing the stored choice does not write it back.
    connect(backup_, &QCheckBox::toggled, this,
            [this](bool on) { write_preference(tqz::kKeyBackupBeforeSend, on ? 1 : 0); });

    backup_folder_ = new QLineEdit(path_text(backup_folder()), group);
    backup_folder_->setObjectName(QStringLiteral("backup_folder"));
    backup_folder_->setAccessibleName(QStringLiteral("バックアップの保存先"));
    connect(backup_folder_, &QLineEdit::editingFinished, this,
            [this] { store_backup_folder(backup_folder_->text()); });
    auto* choose = make_button(QStringLiteral("choose_backup_folder"), QStringLiteral("参照…"), group);
    connect(choose, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> folder = context().ui.choose_folder(
                QStringLiteral("バックアップの保存先")))
            store_backup_folder(*folder);
    });
    restore_ = make_button(QStringLiteral("restore_backup"), QStringLiteral("バックアップから戻す"), group);
    connect(restore_, &QPushButton::clicked, this, &SendAllDialog::start_restore);

    auto* folder_row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("保存先"), group);
    label->setBuddy(backup_folder_);
    folder_row->addWidget(label);
    folder_row->addWidget(backup_folder_, 1);
    folder_row->addWidget(choose);
    auto* top = new QHBoxLayout;
    top->addWidget(backup_);
    top->addStretch(1);
    top->addWidget(restore_);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(top);
    layout->addLayout(folder_row);
    return group;
}

// Looked up in the preferences at each call and not kept here. backup_read asks for it when the
// reads are done, not when they start.
std::filesystem::path SendAllDialog::backup_folder() const
{
    return BackupRun::folder(context().preferences);
}

// Serves both the typed text and the chosen folder. The text is stored trimmed, so " /mnt/b " is
// stored as "/mnt/b", and the field is then refilled from the preferences.
void SendAllDialog::store_backup_folder(const QString& text)
{
    // The folder shown already (the default one too) is not written again: a default stays
    // the default, following XDG_DATA_HOME.
    if (text.trimmed() != path_text(backup_folder()))
        write_preference(tqz::kKeyBackupFolder, QFile::encodeName(text.trimmed()).toStdString());
    backup_folder_->setText(path_text(backup_folder()));  // an empty field: the default folder
}

// First half of a single send with a backup: this starts the reads, and backup_read starts the
// send once the file is written. The question is asked here, before the reads, so the send does
// not ask again.
void SendAllDialog::start_backup()
{
    if (pushing_ || phase_ != Phase::idle)
        return;
    // Both names go first, since backup_note would otherwise credit this send with the file of an
    // earlier one.
    backup_file_.clear();
    restored_file_.clear();
    // A folder the file cannot go into is named before anything is read.
    if (const std::optional<std::string> problem = tqz::backup_folder_problem(backup_folder())) {
        backup_failed(QStringLiteral("バックアップを保存できません: ") + QString::fromStdString(*problem));
        return;
    }
    begin_backup(BackupRun::Read::everything, true);
}

// Starts either the full read for a backup or the short read of the MAC address. On false, phase_
// is idle again and backup_run_ is gone, so next_device can record the failure and go on to
// another device.
bool SendAllDialog::begin_backup(BackupRun::Read read, bool confirm)
{
    // Made before the run starts, because the plan comes from it. It also keeps the program's
    // settings aside while it exists, so every end of the run resets it: a failed start below,
    // backup_read and backup_stopped.
    backup_run_ = std::make_unique<BackupRun>(image(), read);
    phase_ = read == BackupRun::Read::everything ? Phase::backing_up : Phase::identifying;
    if (start_bulk(paced(backup_run_->plan()), period(tqz::kReadAllPeriodMs), confirm, true) ==
        tqz::BulkStart::started) {
        differences_->hide();
        summary_->hide();
        return true;
    }
    backup_run_.reset();  // the program's settings back, untouched
    phase_ = Phase::idle;
    return false;
}

// Called by bulk_finished for both kinds of read. What follows depends on who asked: a restore
// goes on to look for a backup, a push sends to the current device, and a single send shows the
// file's path and then sends.
void SendAllDialog::backup_read()
{
    const bool identifying = phase_ == Phase::identifying;
    phase_ = Phase::idle;
    // finish() has to come before the reset, as it works on what the run read. The result is a
    // local value and outlives backup_run_.
    const BackupRun::Result result = backup_run_->finish(
        link(), BackupRun::device_address(link(), context().serial), backup_folder());
    backup_run_.reset();
    // The next run (or the question) comes once this tick has ended.
    if (identifying) {
        // The device name is copied into the lambda, because result is gone when the timer fires.
        QTimer::singleShot(0, this, [this, device = result.device] { restore_identified(device); });
        return;
    }
    if (pushing_) {
        // This device is sent to once its backup is written; otherwise it is sent nothing.
        if (!result.error.isEmpty()) {
            device_ended(false, "バックアップ: " + result.error.toStdString());
            return;
        }
        backup_file_ = result.file;
        // No question for this device: push_to_devices asked once for all of them.
        QTimer::singleShot(0, this, [this] {
            if (!start_send(false))
                device_ended(false, "開始できませんでした");
        });
        return;
    }
    if (!result.error.isEmpty()) {
        backup_failed(QStringLiteral("バックアップを保存できません: ") + result.error);
        return;
    }
    backup_file_ = result.file;
    summary_->setText(QStringLiteral("バックアップ: %1").arg(path_text(backup_file_)));
    summary_->show();
    // If the send does not start, the backup is still on disk, so the message names it through
    // backup_note.
    QTimer::singleShot(0, this, [this] {
        if (!start_send(false)) {
            summary_->setText(QStringLiteral("送信を開始できませんでした。") + backup_note());
            summary_->show();
        }
    });
}

// Ends a read that broke off, before anything was sent. In a push the device gets a result row and
// the next one follows, unless the user aborted; otherwise backup_failed tells the user.
void SendAllDialog::backup_stopped(int last_step)
{
    // Taken before phase_ is cleared, since the message below depends on it.
    const bool identifying = phase_ == Phase::identifying;
    backup_run_.reset();  // the program's settings back, as they were
    phase_ = Phase::idle;
    if (pushing_) {
        std::string where = "バックアップ: ステップ " + std::to_string(last_step);
        if (bulk_aborted()) {
            // 中止 ends the push: this device is sent nothing, the devices after it neither.
            push_slots_.resize(push_index_ + 1);
            device_ended(false, where + " で中止");
            return;
        }
        where += " で停止";
        if (!link().last_failure.empty())
            where += ": " + tqz::escape_text(link().last_failure);
        // A full text reads like "バックアップ: ステップ 12 で停止: No Connect"; without a cause it ends after
        // 停止.
        device_ended(false, where);
        return;
    }
    QString text = QStringLiteral("%1がステップ %2 (%3) で%4")
                       .arg(identifying ? QStringLiteral("MAC アドレスの読み込み")
                                        : QStringLiteral("バックアップの読み込み"))
                       .arg(last_step)
                       .arg(QString::fromStdString(BackupRun::step_command(last_step)))
                       .arg(bulk_aborted() ? QStringLiteral("中止しました") : QStringLiteral("停止しました"));
    if (!link().last_failure.empty())
        text += QStringLiteral(" (%1)").arg(QString::fromStdString(tqz::escape_text(link().last_failure)));
    backup_failed(text);
}

// Callers use this only before a send has begun, which is what makes "何も送信していません" true. The text
// comes without a closing full stop, because one is added here for the label and the box, and the
// outcome line continues it with a colon.
void SendAllDialog::backup_failed(const QString& text)
{
    const QString told = text + QStringLiteral("。\n何も送信していません。");
    summary_->setText(told);
    summary_->show();
    set_bulk_outcome(QStringLiteral("全項目の設定: ") + text + QStringLiteral(": 送信していません"));
    tqz::show_warning(session().prompter, told.toStdString());
}

// A restore takes two runs: this one finds out which device is connected, then restore_identified
// picks the file and send_backup sends it.
void SendAllDialog::start_restore()
{
    if (pushing_ || phase_ != Phase::idle || bulk_running())
        return;
    backup_file_.clear();
    restored_file_.clear();
    // Which device this is: its MAC address names its backups.
    begin_backup(BackupRun::Read::mac_only, false);
}

// Runs from a timer after the MAC address was read, with phase_ idle and the program's settings
// back in place. Returning early therefore needs no cleanup.
void SendAllDialog::restore_identified(const std::string& device)
{
    const std::filesystem::path folder = backup_folder();
    std::string error;
    // No file with an empty error means that the folder holds no backup of this device; a filled
    // error means that the search itself failed. The two get different messages.
    const std::optional<std::filesystem::path> newest = tqz::newest_backup_in(folder, device, &error);
    if (!newest) {
        const QString text = error.empty() ? QStringLiteral("%1 のバックアップが %2 にありません。")
                                                 .arg(QString::fromStdString(device), path_text(folder))
                                           : QStringLiteral("バックアップを探せません: ") +
                                                 QString::fromStdString(error);
        summary_->setText(text);
        summary_->show();
        tqz::show_warning(session().prompter, text.toStdString());
        return;
    }
    const std::optional<tqz::BackupName> name = tqz::parse_backup_file_name(newest->filename().string());
    const QString question = QStringLiteral("%1 の最新のバックアップ\n%2\n(%3 のもの) を機器に送信しますか？")
                                 .arg(QString::fromStdString(device), path_text(*newest),
                                      stamp_text(name ? name->stamp : std::string()));
    if (!session().prompter.ask("TQZ-470NRV", question.toStdString()))
        return;
    send_backup(*newest);
}

// Sends the file's values as an ordinary send of all items, with the session's image swapped for
// the time of the run. restoring_ is released where the run ends: in bulk_finished, verified,
// bulk_stopped or a start_verify that fails.
void SendAllDialog::send_backup(const std::filesystem::path& file)
{
    // Read into an image of its own first, so that an unreadable file leaves the session's image
    // untouched.
    const std::unique_ptr<tqz::ConfigImage> backup = tqz::default_config_image();
    const tqz::SettingsReadResult read = tqz::read_settings_file(*backup, file);
    if (!read.ok) {
        const QString text =
            QStringLiteral("バックアップを読めません: %1").arg(QString::fromStdString(read.error));
        summary_->setText(text + QStringLiteral("。\n何も送信していません。"));
        summary_->show();
        tqz::show_warning(session().prompter, summary_->text().toStdString());
        return;
    }
    // The backup stands in the program's settings' place while the run sends it.
    restoring_ = std::make_unique<ScratchImage>(image());
    // Only after restoring_ has set the program's image aside: this assignment would otherwise
    // overwrite the user's settings.
    image() = std::move(*backup);
    restored_file_ = file;
    // When the send does not start, no end of run comes to clean up, so the program's settings are
    // put back here and the file is not named in later notes.
    if (!start_send(true)) {
        restoring_.reset();
        restored_file_.clear();
    }
}

// A tail for outcome texts, hence the leading space. At most one file is named, and it is empty
// when the run had neither a backup nor a restore.
QString SendAllDialog::backup_note() const
{
    if (!backup_file_.empty())
        return QStringLiteral(" バックアップ: %1").arg(path_text(backup_file_));
    if (!restored_file_.empty())
        return QStringLiteral(" 戻したバックアップ: %1").arg(path_text(restored_file_));
    return {};
}
