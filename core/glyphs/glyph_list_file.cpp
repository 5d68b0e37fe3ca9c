#include "glyphs/glyph_list_file.h"

#include "model/atomic_file.h"
#include "model/field_encoding.h"

namespace tqz {

namespace {

constexpr std::string_view kCantFileOpen = "Can't file open";
constexpr std::string_view kDontFileOpen = "Don't file open";

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string glyph_list_file_text(const ConfigImage& image, GlyphSize size)
{
    const GlyphGeometry& g = glyph_geometry(size);
    std::string text;
    text.reserve(static_cast<std::size_t>(g.registrations) * static_cast<std::size_t>(g.digits) * 3);
    for (int index = 0; index < g.registrations; ++index) {
        for (const char digit : glyph_slot(image, size, index)) {
            text += digit;
            text += "\r\n";
        }
    }
    return text;
}

bool read_glyph_list_file(ConfigImage& image, GlyphSize size, const std::filesystem::path& path,
                          std::string* error)
{
    const std::optional<std::string> bytes = read_whole_file(path, error);
    if (!bytes)
        return false;

    std::size_t next = 0;
    const auto skip_space = [&] {
        while (next < bytes->size() && is_space((*bytes)[next]))
            ++next;
    };
    skip_space();
    const GlyphGeometry& g = glyph_geometry(size);
    for (int index = 0; index < g.registrations && next < bytes->size(); ++index) {
        for (char& position : glyph_slot(image, size, index)) {
            if (next == bytes->size())
                break;
            position = (*bytes)[next];
            ++next;
            skip_space();
        }
    }
    return true;
}

bool write_glyph_list_file(const ConfigImage& image, GlyphSize size, const std::filesystem::path& path,
                           std::string* error)
{
    const std::optional<std::string> failure = write_file_atomically(path, glyph_list_file_text(image, size));
    if (failure && error)
        *error = *failure;
    return !failure;
}

std::string glyph_list_save_path(GlyphSize size, const std::string& chosen)
{
    const std::string_view extension = glyph_geometry(size).extension;
    if (contains_suffix4(chosen, extension))
        return chosen;
    return chosen + std::string(extension);
}

GlyphFileResult new_glyph_list(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                               GlyphState& state, const LinkState& link, Prompter& prompter)
{
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0)
        return GlyphFileResult::ignored;
    if (glyphs_unsaved(image, size) && !ask_new_without_saving(prompter))
        return GlyphFileResult::declined;
    for (int index = 0; index < glyph_geometry(size).registrations; ++index) {
        for (char& position : glyph_slot_whole(image, size, index))
            position = '0';
    }
    file.list_file_path.clear();
    state.glyph_modified = 0;
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

GlyphFileResult open_glyph_list(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                                const LinkState& link, Prompter& prompter, const ChooseFile& choose_open)
{
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0 || link.bulk_busy != 0)
        return GlyphFileResult::ignored;
    if (glyphs_unsaved(image, size) &&
        !prompter.ask(kAppCaption, "データを保存せずに別のファイルを開きますか？"))
        return GlyphFileResult::declined;
    const std::optional<std::string> chosen = choose_open ? choose_open() : std::nullopt;
    if (!chosen)
        return GlyphFileResult::cancelled;
    if (!read_glyph_list_file(image, size, *chosen)) {
        show_warning(prompter, kCantFileOpen);
        return GlyphFileResult::failed;
    }
    file.list_file_path = *chosen;
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

GlyphFileResult save_glyph_list(ConfigImage& image, GlyphSize size, const GlyphListFileState& file,
                                const LinkState& link, Prompter& prompter)
{
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0)
        return GlyphFileResult::ignored;
    if (file.list_file_path.empty()) {
        show_warning(prompter, kDontFileOpen);
        return GlyphFileResult::failed;
    }
    if (!write_glyph_list_file(image, size, file.list_file_path)) {
        show_error(prompter, kCantFileOpen);
        return GlyphFileResult::failed;
    }
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

GlyphFileResult save_glyph_list_as(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                                   const LinkState& link, Prompter& prompter, const ChooseFile& choose_save)
{
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0)
        return GlyphFileResult::ignored;
    const std::optional<std::string> chosen = choose_save ? choose_save() : std::nullopt;
    if (!chosen)
        return GlyphFileResult::cancelled;
    const std::string path = glyph_list_save_path(size, *chosen);
    if (!write_glyph_list_file(image, size, path)) {
        show_error(prompter, kCantFileOpen);
        return GlyphFileResult::failed;
    }
    file.list_file_path = path;
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

}  // namespace tqz
