#include "gui/app/file_commands.h"

#include <string>

#include <QFile>
#include <QFileInfo>

#include "core/glyphs/glyph_model.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "core/model/overwrite_question.h"
#include "core/model/recent_files.h"
#include "core/model/settings_file.h"

namespace {

std::filesystem::path to_path(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

// The title lines as the title editor labels them ("001".., or "001T".."128B" in 2-line mode).
std::string title_line_list(const tqz::ConfigImage& image, const std::vector<int>& lines)
{
    std::string text;
    for (const int line : lines) {
        if (!text.empty())
            text += ", ";
        text += tqz::title_line_label(image, line);
    }
    return text;
}

}  // namespace

QString FileCommands::with_settings_suffix(const QString& chosen)
{
    // Only the file's own name counts: a folder such as "my.data" must not stop the suffix.
    if (tqz::contains_suffix4(QFileInfo(chosen).fileName().toStdString(), ".dat"))
        return chosen;
    // "plan" becomes "plan.dat"; "plan.data" and "plan.dat.bak" already hold ".dat" and were
    // returned unchanged above.
    return chosen + QStringLiteral(".dat");
}

FileCommands::FileCommands(tqz::ConfigImage& image, tqz::LinkState& link, UserInterface& ui,
                           std::filesystem::path preferences_file,
                           std::array<tqz::GlyphListFileState, 3>& glyph_files)
    : image_(image), link_(link), ui_(ui), preferences_file_(std::move(preferences_file)),
      glyph_files_(glyph_files)
{
}

bool FileCommands::settle_unsaved_settings(const char* question)
{
    if (image_.data_present != 1)
        return true;
    switch (ui_.choose(tqz::kAppCaption, question, {"保存", "保存しない", "キャンセル"}, 2)) {
    case 0:
        // A failed or cancelled save returns false, so the caller stops and the unsaved data is
        // not lost.
        return save();
    case 1:
        return true;
    default:
        return false;
    }
}

void FileCommands::new_file()
{
    // While bulk_busy is set, the command does nothing and says nothing, so the image is not
    // replaced meanwhile.
    if (link_.bulk_busy != 0)
        return;
    if (!settle_unsaved_settings("データが変更されています。新規作成の前に保存しますか？"))
        return;
    // Comes second: a No here abandons New although the settings may already have been saved.
    if (tqz::any_glyphs_unsaved(image_) &&
        !ui_.ask(tqz::kAppCaption, "外字が保存されていません。保存せずに新規作成しますか？"))
        return;
    tqz::reset_device_settings(image_);
    for (auto& file : glyph_files_)
        file.list_file_path.clear();
}

void FileCommands::open_file()
{
    if (link_.bulk_busy != 0)
        return;
    if (!settle_unsaved_settings("データが変更されています。別のファイルを開く前に保存しますか？"))
        return;
    const auto name = ui_.choose_open_file(kOpenTitle, kFilters);
    if (!name)
        return;
    read_from(to_path(*name));
}

void FileCommands::open_recent(const std::filesystem::path& file)
{
    if (link_.bulk_busy != 0)
        return;
    if (!settle_unsaved_settings("データが変更されています。別のファイルを開く前に保存しますか？"))
        return;
    read_from(file);
}

void FileCommands::read_from(const std::filesystem::path& file)
{
    const tqz::SettingsReadResult result = tqz::read_settings_file(image_, file);
    if (!result.ok) {
        tqz::show_warning(ui_, "Can't file open\n" + result.shown_error);
        return;
    }
    if (const std::string warning = tqz::out_of_range_warning(result, file); !warning.empty())
        ui_.message(tqz::kAppCaption, warning, tqz::BoxIcon::warning, false);
    current_file_ = file;
    remember(file);
    if (result.short_file()) {
        // Taken, as the format allows, but not silently: what came from the file is not all.
        ui_.message(tqz::kAppCaption,
                    file.filename().string() + " は " + std::to_string(tqz::kSettingsFileLines) +
                        " 行のうち " + std::to_string(result.line_count) +
                        " 行しかありません。\nファイルの終わりより後の設定は前の値のまま、そこのタイトルは空"
                        "になりました。",
                    tqz::BoxIcon::warning, false);
    }
}

std::vector<std::filesystem::path> FileCommands::recent_files() const
{
    // Missing files are left out of the answer only; remember() starts from the stored list, so a
    // file on an absent drive can show up again later.
    return tqz::existing_recent_files(tqz::read_recent_files(preferences_file_));
}

void FileCommands::remember(const std::filesystem::path& file)
{
    std::error_code ignored;
    // The list outlives this run and its working directory, so it needs absolute paths; when none
    // can be made, the path goes in as given.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    const auto list = tqz::with_recent_file(tqz::read_recent_files(preferences_file_),
                                            absolute.empty() ? file : absolute);
    // A directory that cannot be made is not reported here; the write below then fails and warns.
    if (preferences_file_.has_parent_path())
        std::filesystem::create_directories(preferences_file_.parent_path(), ignored);
    if (const tqz::PreferenceWriteResult result = tqz::write_recent_files(preferences_file_, list);
        !result.ok)
        tqz::show_warning(ui_, "環境設定を保存できません\n" + result.error);
}

bool FileCommands::write_to(const std::filesystem::path& file)
{
    const tqz::SettingsWriteResult result = tqz::write_settings_file(image_, file);
    if (!result.ok) {
        tqz::show_warning(ui_, "Can't file open\n" + result.shown_error);
        return false;
    }
    if (result.replaced.characters > 0) {
        ui_.message(tqz::kAppCaption,
                    std::to_string(result.replaced.characters) +
                        " title characters could not stand in a line of the file and were replaced "
                        "(title lines " +
                        title_line_list(image_, result.replaced.title_lines) + ").",
                    tqz::BoxIcon::warning, false);
    }
    return true;
}

bool FileCommands::save()
{
    // Untitled data has no file to write over: Save As chooses one.
    if (current_file_.empty())
        return save_as();
    if (!write_to(current_file_))
        return false;
    remember(current_file_);
    return true;
}

bool FileCommands::save_as()
{
    QString name;
    // The name stays empty, and the loop asks again, until one is accepted; typing "plan" when
    // "plan.dat" exists and answering No is one such round.
    while (name.isEmpty()) {
        const auto chosen = ui_.choose_save_file(kSaveTitle, kFilters);
        if (!chosen)
            return false;
        const QString full = with_settings_suffix(*chosen);
        // The file dialog asked before replacing the name as typed; when the suffix makes it
        // the name of an existing file, that is asked here. No: choose again.
        if (tqz::may_replace_suffixed(ui_, to_path(*chosen), to_path(full)))
            name = full;
    }
    const std::filesystem::path file = to_path(name);
    if (!write_to(file))
        return false;
    // Set after the write, so that a failed Save As leaves the old file as the target of save().
    current_file_ = file;
    remember(file);
    return true;
}

bool FileCommands::confirm_discard_or_save()
{
    // Asked before the settings question, the reverse of new_file(): a No ends here with no file
    // written.
    if (tqz::any_glyphs_unsaved(image_) &&
        !ui_.ask(tqz::kAppCaption, "外字が保存されていません。保存せずに終了しますか？"))
        return false;
    return settle_unsaved_settings("データが変更されています。終了する前に保存しますか？");
}
