#include "glyphs/glyph_transfer.h"

#include <algorithm>
#include <optional>

#include "link/command_link.h"
#include "model/field_encoding.h"

namespace tqz {

namespace {

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string register_glyph_command(GlyphSize size, int index, std::span<const char> digits)
{
    const GlyphGeometry& g = glyph_geometry(size);
    std::string command = "GR";
    command += g.letter;
    command += three_digits(index + 1);
    command.append(digits.data(), std::min(digits.size(), static_cast<std::size_t>(g.digits)));
    command += "\r\n";
    return command;
}

std::string read_glyph_command(GlyphSize size, std::uint16_t code)
{
    std::string command = "RFBM";
    command += glyph_geometry(size).letter;
    append_hex4(command, code);
    command += "\r\n";
    return command;
}

std::string glyph_reply(GlyphSize size, std::uint16_t code, std::span<const char> digits)
{
    // bytes 0..3 "FBMx", 4..7 the code, 8.. the digits.
    std::string reply = "FBM";
    reply += glyph_geometry(size).letter;
    append_hex4(reply, code);
    reply.append(digits.begin(), digits.end());
    reply += "\r\n";
    return reply;
}

std::uint16_t sample_char_code(std::string_view sample_char)
{
    std::uint16_t c = 0;
    if (sample_char.size() >= 2) {
        c = static_cast<std::uint16_t>(static_cast<unsigned char>(sample_char[0]) << 8 |
                                       static_cast<unsigned char>(sample_char[1]));
    }
    if (in_ibm_extension_rows(c))
        c = move_ibm_extension(c);
    const std::uint16_t code = sjis_to_jis(c);
    return code == 0 ? kFullWidthSpaceJis : code;
}

bool decode_glyph_reply(ConfigImage& image, LinkState& link, GlyphSize size,
                        std::string_view line)
{
    // bytes 0..3 "FBMx", 4..7 not examined, 8.. the D glyph digits.
    const GlyphGeometry& g = glyph_geometry(size);
    const auto digits = static_cast<std::size_t>(g.digits);
    link.glyph_transfer_busy = 0;
    if (line.size() < 8 + digits || image.glyph_index < 0 ||
        image.glyph_index >= g.registrations)
        return false;
    const std::string_view glyph = line.substr(8, digits);
    if (!std::all_of(glyph.begin(), glyph.end(), is_hex_digit))
        return false;
    std::copy(glyph.begin(), glyph.end(), image.glyph_work.begin());
    store_work_glyph(image, size, image.glyph_index);
    if (link.glyph_bulk)
        ++image.glyph_index;
    return true;
}

namespace {

GlyphReadResult request_glyph(Session& s, GlyphSize size, std::uint16_t code)
{
    if (!link_ready(s.link)) {
        show_error(s.prompter, "Socket が接続されていません");
        return GlyphReadResult::link_not_ready;
    }
    if (s.link.glyph_transfer_busy)
        return GlyphReadResult::busy;
    s.link.glyph_transfer_busy = 1;
    send_command(s, read_glyph_command(size, code));
    return GlyphReadResult::sent;
}

}  // namespace

GlyphReadResult read_glyph_by_number(Session& s, GlyphSize size)
{
    const std::optional<std::uint16_t> code = glyph_device_code(size, s.image.glyph_index);
    if (!code)
        return GlyphReadResult::busy;
    return request_glyph(s, size, *code);
}

GlyphReadResult read_sample_glyph(Session& s, GlyphSize size, std::string_view sample)
{
    return request_glyph(s, size, sample_char_code(sample));
}

bool register_work_glyph(Session& s, GlyphSize size)
{
    if (!ask_confirm_not_auto_switching(s.prompter))
        return false;
    const auto digits = static_cast<std::size_t>(glyph_geometry(size).digits);
    send_command(s, register_glyph_command(size, s.image.glyph_index,
                                           std::span<const char>(s.image.glyph_work).first(digits)));
    return true;
}

GlyphBulkStart start_glyph_bulk(Session& s, GlyphSize, GlyphBulkMode mode)
{
    if (mode == GlyphBulkMode::register_all && !ask_confirm_not_auto_switching(s.prompter))
        return GlyphBulkStart::declined;
    if (!link_ready(s.link)) {
        show_warning(s.prompter, "Socket が接続されていません");
        return GlyphBulkStart::link_not_ready;
    }
    if (s.link.bulk_busy != 0)
        return GlyphBulkStart::busy;
    s.image.glyph_index = 0;
    s.link.glyph_bulk_mode = static_cast<int>(mode);
    s.link.glyph_bulk = 1;
    return GlyphBulkStart::started;
}

GlyphBulkTick glyph_bulk_tick(Session& s, GlyphSize size)
{
    const int total = glyph_geometry(size).registrations;
    ConfigImage& image = s.image;
    if (image.glyph_index >= 0 && image.glyph_index < total) {
        if (s.link.glyph_bulk_mode == static_cast<int>(GlyphBulkMode::register_all)) {
            send_command(s, register_glyph_command(size, image.glyph_index,
                                                   glyph_slot(image, size, image.glyph_index)));
            ++image.glyph_index;
        } else if (const auto code = glyph_device_code(size, image.glyph_index);
                   code && !s.link.glyph_transfer_busy) {
            s.link.glyph_transfer_busy = 1;
            send_command(s, read_glyph_command(size, *code));
        }
    }
    GlyphBulkTick tick;
    tick.percent_text = glyph_percentage_text(image.glyph_index, total);
    if (image.glyph_index >= total || image.glyph_index < 0) {
        image.glyph_index = 0;
        s.link.glyph_bulk = 0;
        tick.finished = true;
        tick.percent_text = "   ";
    }
    return tick;
}

std::string glyph_percentage_text(int n, int total)
{
    if (total <= 0)
        return "   ";
    n = std::clamp(n, 0, total);
    const int tens = n * 100 / (10 * total);
    const int units = n * 100 / total % 10;
    const int tenths = n * 10000 / (10 * total) % 10;
    if (tens >= 10)
        return "100.0";
    const char text[5] = {' ', static_cast<char>('0' + tens), static_cast<char>('0' + units), '.',
                          static_cast<char>('0' + tenths)};
    return std::string(text, sizeof text);
}

}  // namespace tqz
