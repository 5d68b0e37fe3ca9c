// Glyph list files: all glyphs of one size, one digit a line, registration 1 first, each
// glyph's digits in store order (".tll" large, ".tlm" medium, ".tls" small). No header, no
// count; the trailing positions of the store slots are not written. And the list dialog's
// New, Open, Save and Save As on them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/glyphs/glyph_model.h"
#include "core/glyphs/glyph_state.h"
#include "core/link/link_state.h"
#include "core/link/prompter.h"
#include "core/model/config_image.h"

namespace tqz {

// Kept per size for the whole run, never saved.
struct GlyphListFileState {
    // The file last opened or saved for this size; empty at start and after New.
    std::string list_file_path;
};

// What a list file operation did. The list redraws after `done` of New and Open.
enum class GlyphFileResult {
    ignored,    // a transfer or bulk run was busy: nothing happened
    declined,   // the operator answered No to the question
    cancelled,  // the file dialog was cancelled
    failed,     // an error box was shown
    done,
};

// Shows the caller's file dialog; the chosen path, or nullopt on Cancel.
using ChooseFile = std::function<std::optional<std::string>()>;

// The file text: every digit followed by CR LF, N x D lines.
std::string glyph_list_file_text(const ConfigImage& image, GlyphSize size);

// Fills the size's store from the file: the file's characters in order, white space between
// them skipped, stored as read. A file that ends early leaves the positions not reached as
// they were; characters after the last position are ignored. False, and nothing changed,
// when the file cannot be read; `error`, when given, then says why. Only a regular file of a
// sane size is read (read_whole_file): a named pipe or a device is refused at once.
bool read_glyph_list_file(ConfigImage& image, GlyphSize size, const std::filesystem::path& path,
                          std::string* error = nullptr);

// Why a list file does not fit a size: the first thing wrong with it.
struct GlyphListProblem {
    enum class Kind {
        unreadable,  // `error` says why
        not_digit,   // `character` at `registration` (from 1), `digit` (from 1) is no hex digit
        too_short,   // the file holds `digits` of the `expected` digits
        too_long,    // the file holds more than the `expected` digits (at least `digits`)
    };
    Kind kind = Kind::unreadable;
    std::string path;
    std::string error;
    int line = 0;  // the file's line (from 1) of the wrong or the extra digit, or its last line
    int registration = 0;
    int digit = 0;
    char character = 0;
    long digits = 0;
    long expected = 0;
};

// Reads a list file that must fit `size` exactly: N x D hexadecimal digits (either case),
// white space between them. The store is filled only when the whole file checks out; the
// problem otherwise, with nothing changed.
std::optional<GlyphListProblem> read_checked_glyph_list_file(ConfigImage& image, GlyphSize size,
                                                             const std::filesystem::path& path);

// The warning box's text: "Can't file open", then the problem in the operator's words
// (Japanese), naming the file's line, the registration and the digit, or why the file could
// not be read.
std::string glyph_list_problem_text(const GlyphListProblem& problem, GlyphSize size);

// Writes the size's store; an existing file is replaced only once the new one is complete.
// False, with `error` set when given, when it cannot be written (the old file then stays).
bool write_glyph_list_file(const ConfigImage& image, GlyphSize size, const std::filesystem::path& path,
                           std::string* error = nullptr);

// The name Save As writes to: `chosen`, with the size's extension appended unless
// contains_suffix4 finds it in the name (case-sensitive, so "ABC.TLL" gets ".tll").
std::string glyph_list_save_path(GlyphSize size, const std::string& chosen);

// "バッファクリア": asks first when the size holds unsaved glyphs; then every position of every
// slot of the store becomes "0", the size's path is emptied, and glyph_modified and the size's
// unsaved mark are cleared.
GlyphFileResult new_glyph_list(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                               GlyphState& state, const LinkState& link, Prompter& prompter);

// "開く": asks first when the size holds unsaved glyphs, then `choose_open`; reads the file and
// makes it the size's current file, clearing the size's unsaved mark. "Can't file open"
// (warning) when the file cannot be opened, and a warning naming the registration and digit
// when it does not fit the size (read_checked_glyph_list_file); store and path then stay as
// they were. The titles' data_present is not touched: the file holds no titles.
GlyphFileResult open_glyph_list(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                                const LinkState& link, Prompter& prompter, const ChooseFile& choose_open);

// "保存": writes the size's current file and clears the size's unsaved mark. "Don't file open"
// (warning) when the size has none, "Can't file open" (error) when it cannot be written.
GlyphFileResult save_glyph_list(ConfigImage& image, GlyphSize size, const GlyphListFileState& file,
                                const LinkState& link, Prompter& prompter);

// "名前をつけて保存": `choose_save`, the extension rule of glyph_list_save_path (when the extension
// makes it the name of an existing file, may_replace_suffixed asks; No: `choose_save` again),
// then the write;
// on success the file becomes the size's current file and the size's unsaved mark is cleared.
// "Can't file open" (error) when it cannot be written; the previous path then stays.
GlyphFileResult save_glyph_list_as(ConfigImage& image, GlyphSize size, GlyphListFileState& file,
                                   const LinkState& link, Prompter& prompter, const ChooseFile& choose_save);

}  // namespace tqz
