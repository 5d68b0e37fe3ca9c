/*
 * Runs the four file commands for settings as text: each one gets a file name from the user,
 * converts between the image and text through the core, and reports failures in a box. Exports
 * pass the chosen name through the suffix check and then write the core's text. Imports read the
 * whole file and parse it into a scratch image, so the caller's image changes only after the parse
 * has been accepted. A false result covers both a cancel and a failure, and any failure has been
 * shown by then, so callers need no message of their own.
 */
#include "gui/dialogs/settings_text_commands.h"

#include <filesystem>
#include <memory>
#include <string>

#include <QStringList>

#include "core/link/prompter.h"
#include "core/model/atomic_file.h"
#include "core/model/settings_compare.h"
#include "core/model/settings_yaml.h"
#include "core/model/titles_csv.h"

namespace settings_text {

namespace {

std::filesystem::path path_of(const QString& name)
{
    return std::filesystem::path(name.toStdString());
}

// `chosen` with `suffix` added unless its name ends in one of `suffixes`; when the suffix
// names an existing file, asks before replacing it (the dialog asked about the typed name).
std::optional<QString> with_suffix(const QString& chosen, const QStringList& suffixes, UserInterface& ui)
{
    // The comparison ignores case, so "a.YML" is kept as typed, while "a.txt" becomes
    // "a.txt.yaml". The first suffix in the list is the one added, so its order matters.
    for (const QString& suffix : suffixes) {
        if (chosen.endsWith(suffix, Qt::CaseInsensitive))
            return chosen;
    }
    const QString name = chosen + suffixes.front();
    // With an error code, exists() does not throw; a path that cannot be examined counts as
    // absent, no question is asked, and the write itself reports the trouble.
    std::error_code ec;
    if (std::filesystem::exists(path_of(name), ec) &&
        !ui.ask(tqz::kAppCaption,
                (name + QStringLiteral(" は既に存在します。\n上書きしますか？")).toStdString()))
        return std::nullopt;
    return name;
}

bool write(const QString& name, const std::string& text, UserInterface& ui)
{
    // The returned value holds a reason only on failure; an empty one means the text was written.
    if (const auto failure = tqz::write_file_atomically(path_of(name), text)) {
        tqz::show_warning(ui, "Can't file open\n" + name.toStdString() + ": " + *failure);
        return false;
    }
    return true;
}

// The errors of a refused import in one box; the count of what it left out in another.
bool report(const QString& name, const tqz::TextImportResult& result, UserInterface& ui)
{
    const std::string file = path_of(name).filename().string();
    if (!result.ok) {
        std::string text = file + " は読み込めません。何も変更していません。\n";
        for (const tqz::TextImportError& error : result.errors)
            text += "\n" + tqz::import_error_line(file, error);
        // The core's error list can be shorter than the number of errors found; the final "…"
        // tells the user so.
        if (result.more_errors)
            text += "\n…";
        tqz::show_warning(ui, text);
        return false;
    }
    // Reached only for an accepted import, so the result stays true: this box informs and does not
    // refuse.
    if (result.missing > 0)
        ui.message(tqz::kAppCaption,
                   file + " にない " + std::to_string(result.missing) + " 項目は初期値のままです。",
                   tqz::BoxIcon::warning, false);
    return true;
}

// An empty result means the reason is already on screen. An empty file is still a value, and goes
// on to the import check.
std::optional<std::string> read_chosen(const QString& name, UserInterface& ui)
{
    std::string reason;
    std::optional<std::string> text = tqz::read_whole_file(path_of(name), &reason);
    if (!text)
        tqz::show_warning(ui, "Can't file open\n" + name.toStdString() + ": " + reason);
    return text;
}

}  // namespace

bool export_yaml(const tqz::ConfigImage& image, UserInterface& ui)
{
    const std::optional<QString> chosen = ui.choose_save_file(kExportTitle, kYamlFilters);
    if (!chosen)
        return false;
    const std::optional<QString> name = with_suffix(*chosen,
                                                    {QStringLiteral(".yaml"), QStringLiteral(".yml")}, ui);
    // When the user declined to overwrite, `name` is empty and the && stops before anything is
    // written.
    return name && write(*name, tqz::settings_yaml(image), ui);
}

bool import_yaml(tqz::ConfigImage& image, const tqz::LinkState& link, UserInterface& ui)
{
    // Comes before any box, so a request during a run ends silently with the image untouched.
    if (link.bulk_busy != 0)
        return false;
    if (image.data_present != 0 && !ui.ask(tqz::kAppCaption, "データを保存せずにインポートしますか？"))
        return false;
    const std::optional<QString> name = ui.choose_open_file(kImportTitle, kYamlFilters);
    if (!name)
        return false;
    const std::optional<std::string> text = read_chosen(*name, ui);
    if (!text)
        return false;
    // Into the defaults: what the file leaves out is a default, as in a new configuration.
    const std::unique_ptr<tqz::ConfigImage> imported = tqz::default_config_image();
    // The parse fills only `imported`; returning here on errors is what leaves the caller's
    // settings whole, even if some lines had been read already.
    if (!report(*name, tqz::import_settings_yaml(*text, *imported), ui))
        return false;
    // Copies just the group of settings named by settings_file, so the other fields of `image`
    // survive the import.
    tqz::take_settings(image, *imported, tqz::ComparedSettings::settings_file);
    image.data_present = 1;
    return true;
}

bool export_csv(const tqz::ConfigImage& image, UserInterface& ui)
{
    const std::optional<QString> chosen = ui.choose_save_file(kCsvWriteTitle, kCsvFilters);
    if (!chosen)
        return false;
    const std::optional<QString> name = with_suffix(*chosen, {QStringLiteral(".csv")}, ui);
    return name && write(*name, tqz::titles_csv(image), ui);
}

// Unlike the YAML import, this asks nothing about unsaved data and does not look at the link: only
// the titles are replaced.
bool import_csv(tqz::ConfigImage& image, UserInterface& ui)
{
    const std::optional<QString> name = ui.choose_open_file(kCsvReadTitle, kCsvFilters);
    if (!name)
        return false;
    const std::optional<std::string> text = read_chosen(*name, ui);
    if (!text)
        return false;
    // Starts from a copy of the present image rather than the defaults, so a title whose row is
    // absent keeps its current text. The copy also takes any partial result of a refused file.
    auto titles = std::make_unique<tqz::ConfigImage>(image);
    tqz::TextImportResult result = tqz::import_titles_csv(*text, *titles);
    // Rows left out keep the program's titles: no warning for them.
    result.missing = 0;
    if (!report(*name, result, ui))
        return false;
    // Only the titles are taken back from the copy; setting data_present afterwards makes a later
    // YAML import ask before discarding them.
    image.page_title = titles->page_title;
    image.data_present = 1;
    return true;
}

}  // namespace settings_text
