/*
 * Loads glyph list files into configuration images and, without a device, converts a whole list to
 * another size or draws one registration as a bitmap. The size is taken from the file name's
 * extension, which both offline commands check before they open anything. They then load the list
 * into a fresh image of their own, work on its glyph store and write the output last, so a bad
 * input leaves the output file untouched. Each problem is put on the console where it is found,
 * and callers just pass the exit status on.
 */
#include "cli_glyph_files.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "core/glyphs/bmp_writer.h"
#include "core/glyphs/glyph_convert.h"
#include "core/glyphs/glyph_list_file.h"
#include "core/glyphs/glyph_picture.h"
#include "core/link/link_state.h"
#include "core/model/escaped_text.h"

namespace tqz::cli {

namespace {

std::string shown_char(char c)
{
    return "\"" + escape_bytes(std::string_view(&c, 1)) + "\"";
}

// The image is large (the three glyph stores); keep it off the stack.
std::unique_ptr<ConfigImage> fresh_image()
{
    // The reset takes an image and a link state together; no link exists here, so the link state
    // is a throwaway.
    auto image = std::make_unique<ConfigImage>();
    LinkState link;
    reset_config_image(*image, link);
    return image;
}

}  // namespace

std::string size_name(GlyphSize size)
{
    switch (size) {
    case GlyphSize::large:
        return "large";
    case GlyphSize::medium:
        return "medium";
    // Small leaves the switch and shares the final return, so the function also returns a name for
    // a value outside the listed ones.
    case GlyphSize::small:
        break;
    }
    return "small";
}

std::optional<GlyphSize> list_file_size(const std::string& file)
{
    for (const GlyphSize size : kGlyphSizes) {
        const std::string_view extension = glyph_geometry(size).extension;
        // The name must be longer than the extension, so a bare ".tll" gives no size. The
        // comparison is case-sensitive: "a.tll" matches, "a.TLL" does not.
        if (file.size() > extension.size() &&
            file.compare(file.size() - extension.size(), extension.size(), extension) == 0)
            return size;
    }
    return std::nullopt;
}

int load_glyph_list(ConfigImage& image, GlyphSize size, const std::string& file, Console& console)
{
    // An empty result means the list was read; otherwise the problem's kind decides which of its
    // fields the message uses.
    const std::optional<GlyphListProblem> problem = read_checked_glyph_list_file(image, size, file);
    if (!problem)
        return kExitOk;
    switch (problem->kind) {
    case GlyphListProblem::Kind::unreadable:
        console.line("cannot open " + file + ": " + problem->error);
        break;
    case GlyphListProblem::Kind::not_digit:
        console.line(file + ": registration " + std::to_string(problem->registration) + ", digit " +
                     std::to_string(problem->digit) + ": " + shown_char(problem->character) +
                     " is not a hexadecimal digit");
        break;
    case GlyphListProblem::Kind::too_short:
        console.line(file + ": holds " + std::to_string(problem->digits) + " of the " +
                     std::to_string(problem->expected) + " glyph digits of the " + size_name(size) + " size");
        break;
    case GlyphListProblem::Kind::too_long:
        console.line(file + ": holds more than the " + std::to_string(problem->expected) +
                     " glyph digits of the " + size_name(size) + " size");
        break;
    }
    // Whatever the kind of problem, the caller gets the same status, with the reason already on
    // the console.
    return kExitUsage;
}

int load_glyph_list_of_size(ConfigImage& image, GlyphSize size, const std::string& file, Console& console)
{
    // A name that ends in another size's extension is that size's list, whatever it holds.
    if (const std::optional<GlyphSize> named = list_file_size(file); named && *named != size) {
        console.line("glyphs register: " + file + " is a " + size_name(*named) + " list file, not a " +
                     size_name(size) + " one (" + std::string(glyph_geometry(size).extension) + ")");
        return kExitUsage;
    }
    // A name with none of the three extensions gets this far too, and then the contents alone
    // decide.
    return load_glyph_list(image, size, file, console);
}

int run_glyphs_convert(const Options& options, Console& console)
{
    const std::optional<GlyphSize> from = list_file_size(options.file);
    const std::optional<GlyphSize> to = list_file_size(options.output);
    if (!from || !to) {
        console.line("glyphs convert: the list files must end in .tll, .tlm or .tls");
        return kExitUsage;
    }
    // Equal sizes are refused here, which also rules out naming the same file as input and output.
    if (*from == *to) {
        console.line("glyphs convert: " + options.file + " and " + options.output + " are both of the " +
                     size_name(*from) + " size");
        return kExitUsage;
    }
    // Source and target are separate images, because the conversion reads one store while it fills
    // another.
    const auto source = fresh_image();
    if (const int status = load_glyph_list(*source, *from, options.file, console); status != kExitOk)
        return status;
    const auto target = fresh_image();
    convert_glyph_store(*source, *from, *target, *to);
    std::string error;
    if (!write_glyph_list_file(*target, *to, options.output, &error)) {
        console.line("cannot write " + options.output + ": " + error);
        return kExitUsage;
    }
    return kExitOk;
}

int run_glyphs_bmp(const Options& options, Console& console)
{
    const std::optional<GlyphSize> size = list_file_size(options.file);
    if (!size) {
        console.line("glyphs bmp: the list file must end in .tll, .tlm or .tls");
        return kExitUsage;
    }
    const int count = glyph_geometry(*size).registrations;
    // Checked before the file is read, and needed before the number is used as a slot index below.
    if (options.glyph_number < 1 || options.glyph_number > count) {
        console.line("glyphs bmp: the " + size_name(*size) + " size has registrations 1.." +
                     std::to_string(count));
        return kExitUsage;
    }
    const auto image = fresh_image();
    if (const int status = load_glyph_list(*image, *size, options.file, console); status != kExitOk)
        return status;
    // Registrations count from 1 for the user and slots from 0, so number 1 draws slot 0 and the
    // last number draws slot count - 1.
    const PixelBuffer picture = draw_glyph_picture(
        glyph_slot(std::as_const(*image), *size, options.glyph_number - 1), *size);
    std::string error;
    if (!write_bmp_file(options.output, picture, &error)) {
        console.line("cannot write " + options.output + ": " + error);
        return kExitUsage;
    }
    return kExitOk;
}

}  // namespace tqz::cli
