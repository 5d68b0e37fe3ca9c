/*
 * Turns the store of one glyph size into a plain text list of digits and back, and runs the list
 * dialog's operations on such files. Opening goes through the checked reader, which scans the
 * whole file before it touches the store and hands back a problem that becomes the warning's text.
 * Both save operations end in the same writer. Each operation looks at the link's busy flags
 * first, then asks its question or takes a path, then does the work. The size's unsaved mark is
 * cleared last, so any early return leaves it as it was.
 */
#include "core/glyphs/glyph_list_file.h"

#include <cctype>

#include "core/model/atomic_file.h"
#include "core/model/field_encoding.h"
#include "core/model/overwrite_question.h"

namespace tqz {

namespace {

constexpr std::string_view kCantFileOpen = "Can't file open";
constexpr std::string_view kDontFileOpen = "Don't file open";

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_space(char c)
{
    // A fixed ASCII set, so the locale has no say and bytes from 0x80 up are never white space,
    // whether char is signed or not.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string cant_write_text(const std::string& path, const std::string& reason)
{
    return std::string(kCantFileOpen) + "\n" + path + " に書き込めません: " + reason;
}

}  // namespace

std::string glyph_list_file_text(const ConfigImage& image, GlyphSize size)
{
    const GlyphGeometry& g = glyph_geometry(size);
    std::string text;
    // Three characters per digit: the digit, CR and LF.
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
    // Leaves `next` on a character that is not white space, or at the end of the text. Both loops
    // below rely on this when they test `next` against the size.
    const auto skip_space = [&] {
        while (next < bytes->size() && is_space((*bytes)[next]))
            ++next;
    };
    skip_space();
    const GlyphGeometry& g = glyph_geometry(size);
    for (int index = 0; index < g.registrations && next < bytes->size(); ++index) {
        for (char& position : glyph_slot(image, size, index)) {
            // Leaves just this glyph's loop; the outer condition then ends the rest. A text that
            // stops inside a glyph therefore overwrites the front of that slot and no more.
            if (next == bytes->size())
                break;
            position = (*bytes)[next];
            ++next;
            skip_space();
        }
    }
    return true;
}

std::optional<GlyphListProblem> read_checked_glyph_list_file(ConfigImage& image, GlyphSize size,
                                                             const std::filesystem::path& path)
{
    GlyphListProblem problem;
    problem.path = path.string();
    // `kind` starts as unreadable, so a failed read needs nothing but the error text.
    const std::optional<std::string> bytes = read_whole_file(path, &problem.error);
    if (!bytes)
        return problem;
    const GlyphGeometry& g = glyph_geometry(size);
    problem.expected = static_cast<long>(g.registrations) * g.digits;
    std::string digits;
    digits.reserve(static_cast<std::size_t>(problem.expected));
    problem.line = 1;
    for (const char c : *bytes) {
        // Counted before white space is skipped, so a digit is reported on the line it stands on.
        // A CR alone starts no new line.
        if (c == '\n')
            ++problem.line;
        if (is_space(c))
            continue;
        // Tested before the digit check: once all digits are in, any further character that is not
        // white space means too long, even one that is no hex digit. The scan stops there, so
        // `digits` is a lower bound and not the file's real count.
        if (static_cast<long>(digits.size()) == problem.expected) {
            problem.kind = GlyphListProblem::Kind::too_long;
            problem.digits = problem.expected + 1;
            return problem;
        }
        if (!is_hex_digit(c)) {
            problem.kind = GlyphListProblem::Kind::not_digit;
            // The digits taken so far give the place of the wrong one. With D = 144 and 150 digits
            // taken, 150 / 144 + 1 is registration 2 and 150 % 144 + 1 is digit 7.
            problem.registration = static_cast<int>(static_cast<long>(digits.size()) / g.digits) + 1;
            problem.digit = static_cast<int>(static_cast<long>(digits.size()) % g.digits) + 1;
            problem.character = c;
            return problem;
        }
        digits += c;
    }
    if (static_cast<long>(digits.size()) < problem.expected) {
        problem.kind = GlyphListProblem::Kind::too_short;
        if (!bytes->empty() && bytes->back() == '\n')
            --problem.line;  // the line end of the last line starts no line
        problem.digits = static_cast<long>(digits.size());
        return problem;
    }
    // From here on `digits` holds exactly N x D hex digits, so `next` runs out together with the
    // last slot. This is the first write to the image; every return above leaves it untouched.
    std::size_t next = 0;
    for (int index = 0; index < g.registrations; ++index) {
        // Lower-case digits are stored in upper case. The cast matters because toupper is
        // undefined for negative values other than EOF.
        for (char& position : glyph_slot(image, size, index))
            position = static_cast<char>(std::toupper(static_cast<unsigned char>(digits[next++])));
    }
    return std::nullopt;
}

std::string glyph_list_problem_text(const GlyphListProblem& problem, GlyphSize size)
{
    const GlyphGeometry& g = glyph_geometry(size);
    const std::string file_kind = "外字ファイル (" + std::string(g.extension) + ")";
    const std::string head = std::string(kCantFileOpen) + "\n" +
                             std::filesystem::path(problem.path).filename().string() + " の " +
                             std::to_string(problem.line) + " 行目: ";
    switch (problem.kind) {
    // Leaves the switch for the last return, which gives the whole path and the system's reason
    // instead of a line number.
    case GlyphListProblem::Kind::unreadable:
        break;
    case GlyphListProblem::Kind::not_digit: {
        const auto byte = static_cast<unsigned char>(problem.character);
        static constexpr char kHex[] = "0123456789ABCDEF";
        // Printable ASCII is shown in quotes, any other byte as hex: 0x82 gives kHex[8] and
        // kHex[2], so "0x82". The unsigned `byte` keeps both table indexes within 0..15.
        const std::string shown = byte >= 0x20 && byte < 0x7F
                                      ? std::string("\"") + problem.character + "\""
                                      : std::string("0x") + kHex[byte >> 4] + kHex[byte & 0xF];
        return head + "登録番号 " + std::to_string(problem.registration) + " の " +
               std::to_string(problem.digit) + " 桁目が " + shown +
               " です。16 進数字 (0-9, A-F) ではないため、" + file_kind + " として読み込めません。";
    }
    case GlyphListProblem::Kind::too_short:
        // `digits` is below `expected` here, so digits / D + 1 stays within the size's
        // registrations. An empty file names registration 1.
        return head + "ファイルが終わっています。このファイルには " + std::to_string(problem.expected) +
               " 桁のうち " + std::to_string(problem.digits) + " 桁しかありません (登録番号 " +
               std::to_string(problem.digits / g.digits + 1) + " の途中で終わっています)。" + file_kind +
               " として読み込めません。";
    case GlyphListProblem::Kind::too_long:
        return head + "このファイルは " + std::to_string(problem.expected) + " 桁より長いため、" + file_kind +
               " として読み込めません。";
    }
    return std::string(kCantFileOpen) + "\n" + problem.path + " を開けません: " + problem.error;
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
    // Another size's extension does not count: for ".tll", "a.tlm" becomes "a.tlm.tll".
    if (contains_suffix4(chosen, extension))
        return chosen;
    return chosen + std::string(extension);
}

GlyphFileResult new_glyph_list(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                               GlyphState& state, const LinkState& link, Prompter& prompter)
{
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0)
        return GlyphFileResult::ignored;
    // The question depends on this size's unsaved mark, not on glyph_modified.
    if (glyphs_unsaved(image, size) && !ask_new_without_saving(prompter))
        return GlyphFileResult::declined;
    for (int index = 0; index < glyph_geometry(size).registrations; ++index) {
        for (char& position : glyph_slot_whole(image, size, index))
            position = '0';
    }
    // With the path empty, the next Save stops at its warning until an Open or a Save As names a
    // file.
    file.list_file_path.clear();
    // One flag serves all three sizes, so New in one size clears it for the others too.
    state.glyph_modified = 0;
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

GlyphFileResult open_glyph_list(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                                const LinkState& link, Prompter& prompter, const ChooseFile& choose_open)
{
    // Open also stands back while bulk_busy is set, which New and the two saves do not look at.
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0 || link.bulk_busy != 0)
        return GlyphFileResult::ignored;
    if (glyphs_unsaved(image, size) &&
        !prompter.ask(kAppCaption, "データを保存せずに別のファイルを開きますか？"))
        return GlyphFileResult::declined;
    // An empty `choose_open` counts as Cancel; calling an empty std::function would throw.
    const std::optional<std::string> chosen = choose_open ? choose_open() : std::nullopt;
    if (!chosen)
        return GlyphFileResult::cancelled;
    // Only a file that fits the size is taken: anything else would be stored and later sent.
    if (const std::optional<GlyphListProblem> problem = read_checked_glyph_list_file(image, size, *chosen)) {
        show_warning(prompter, glyph_list_problem_text(*problem, size));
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
    if (std::string error; !write_glyph_list_file(image, size, file.list_file_path, &error)) {
        show_error(prompter, cant_write_text(file.list_file_path, error));
        return GlyphFileResult::failed;
    }
    // Reached only after a complete write. Clearing the mark earlier would let a later New or Open
    // drop the glyphs without asking.
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

GlyphFileResult save_glyph_list_as(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                                   const LinkState& link, Prompter& prompter, const ChooseFile& choose_save)
{
    if (link.glyph_bulk != 0 || link.glyph_transfer_busy != 0)
        return GlyphFileResult::ignored;
    std::string path;
    // `path` stays empty until a name is accepted, so a No brings the file dialog up again. Cancel
    // is the way out without a file. An accepted name is never empty, because it carries the
    // extension.
    while (path.empty()) {
        const std::optional<std::string> chosen = choose_save ? choose_save() : std::nullopt;
        if (!chosen)
            return GlyphFileResult::cancelled;
        const std::string full = glyph_list_save_path(size, *chosen);
        // The extension may make it the name of another file: asked here (No: choose again).
        if (may_replace_suffixed(prompter, *chosen, full))
            path = full;
    }
    if (std::string error; !write_glyph_list_file(image, size, path, &error)) {
        show_error(prompter, cant_write_text(path, error));
        return GlyphFileResult::failed;
    }
    // Taken over after the write, so a failed Save As leaves Save pointing at the earlier file.
    file.list_file_path = path;
    set_glyphs_unsaved(image, size, false);
    return GlyphFileResult::done;
}

}  // namespace tqz
