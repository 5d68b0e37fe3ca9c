// The properties every dispatched reply line keeps, on either link: what its kind allows it
// to change in the image and the flags, and that a setting is taken the same way twice.
#pragma once

#include <algorithm>
#include <memory>
#include <string_view>

#include "fuzz_support.h"
#include "core/glyphs/glyph_model.h"
#include "core/link/reply_dispatch.h"

namespace tqz::fuzz {

// The glyph read a reply may answer: `choice` bits 0..1 the size (3: none outstanding), the
// registration the image's glyph_index, the code the device has for it.
inline void set_glyph_request(Fixture& f, std::uint8_t choice)
{
    if ((choice & 3) == 3)
        return;
    const GlyphSize size = kGlyphSizes[choice & 3];
    const int index = f.image->glyph_index;
    f.link.glyph_request = GlyphRequest{size, index, glyph_device_code(size, index).value_or(0)};
}

// Whether a dispatch of this kind may have stored something.
inline bool changes_image(ReplyKind kind)
{
    return kind == ReplyKind::setting || kind == ReplyKind::firmware_version || kind == ReplyKind::glyph;
}

// The glyph stores are compared by the caller, once per input (see same_settings): only a
// glyph reply, checked here byte for byte, may change them.
//
// `before` is the image before the dispatch of `text` (the line as matched: address and
// assembly done) that gave `result`; `boxes_before` and `errors_before` the prompter's
// counts then. `redo` dispatches the same line once more (for the idempotence check).
template <class Redo>
void check_dispatched(Fixture& f, const ConfigImage& before, std::string_view text,
                      const DispatchResult& result, std::size_t boxes_before, int errors_before, Redo&& redo)
{
    const ConfigImage& image = *f.image;
    const LinkState& link = f.link;
    const bool boxed = f.prompter.texts.size() > boxes_before;
    const bool error_box = f.prompter.errors > errors_before;
    TQZ_FUZZ_CHECK(link.glyph_transfer_busy == 0);
    if (!result.prefix.empty())
        TQZ_FUZZ_CHECK(text.substr(0, result.prefix.size()) == result.prefix);
    switch (result.kind) {
    case ReplyKind::malformed:
        // Refused whole: nothing of it is stored (a glyph reply clears the busy flag only).
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 1);
        TQZ_FUZZ_CHECK(error_box);
        break;
    case ReplyKind::ignored:
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 0);
        TQZ_FUZZ_CHECK(!boxed);
        break;
    case ReplyKind::acknowledged:
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 0);
        TQZ_FUZZ_CHECK(!error_box);
        break;
    case ReplyKind::negative:
        // A refusal is no error, but for a glyph run, which stops at it.
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == (link.glyph_bulk != 0 ? 1 : 0));
        break;
    case ReplyKind::menu:
    case ReplyKind::error_code:
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 1);
        TQZ_FUZZ_CHECK(error_box);
        break;
    case ReplyKind::setting:
    case ReplyKind::firmware_version: {
        TQZ_FUZZ_CHECK(link.reply_error == 0);
        TQZ_FUZZ_CHECK(!boxed);
        // The same reply once more changes nothing further.
        ConfigImage& once = spare_image(3);
        copy_settings(once, image);
        const DispatchResult again = redo();
        TQZ_FUZZ_CHECK(again.kind == result.kind);
        TQZ_FUZZ_CHECK(same_settings(*f.image, once));
        break;
    }
    case ReplyKind::glyph: {
        // The digits went into the registration the outstanding read asked for (and into the
        // work glyph while the editor shows it), and the size counts as unsaved; a list run
        // moves on past it. Nothing else changed.
        TQZ_FUZZ_CHECK(link.reply_error == 0);
        TQZ_FUZZ_CHECK(!boxed);
        TQZ_FUZZ_CHECK(result.glyph_size.has_value());
        const GlyphSize size = *result.glyph_size;
        const GlyphRequest& request = link.glyph_request;
        TQZ_FUZZ_CHECK(request.size == size);
        const auto digits = static_cast<std::size_t>(glyph_geometry(size).digits);
        ConfigImage& expected = spare_image(2);
        copy_image(expected, before);
        TQZ_FUZZ_CHECK(text.size() >= 8 + digits);
        std::copy_n(text.begin() + 8, digits, glyph_slot(expected, size, request.index).begin());
        if (before.glyph_index == request.index)
            std::copy_n(text.begin() + 8, digits, expected.glyph_work.begin());
        set_glyphs_unsaved(expected, size, true);
        if (link.glyph_bulk != 0)
            expected.glyph_index = request.index + 1;
        TQZ_FUZZ_CHECK(same_image(image, expected));
        break;
    }
    case ReplyKind::glyph_not_asked:
        // A glyph no read waits for (another size or code, or none outstanding): nothing kept.
        // The read that waits for this size and got another code has failed, which outside a
        // run an error box names.
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 0);
        TQZ_FUZZ_CHECK(!boxed || (error_box && link.glyph_bulk == 0));
        break;
    case ReplyKind::too_long:
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 1);
        break;
    case ReplyKind::incomplete:
        TQZ_FUZZ_CHECK(same_settings(image, before));
        break;
    case ReplyKind::unasked:
        // Answers no owed command: refused, nothing stored.
        TQZ_FUZZ_CHECK(same_settings(image, before));
        TQZ_FUZZ_CHECK(link.reply_error == 1);
        TQZ_FUZZ_CHECK(error_box);
        break;
    }
}

// A line typed by the operator is owed whatever comes: the fuzzers reach the whole table.
inline void owe_lines(Fixture& f, std::string_view text)
{
    const auto lines = std::max<std::ptrdiff_t>(1, std::count(text.begin(), text.end(), '\n'));
    for (std::ptrdiff_t i = 0; i < lines; ++i)
        f.link.owed.push_back({"", OwedKind::any_line, {}});
}

// Whether `text` holds a line end before its last byte: several lines, split by the dispatch.
inline bool several_lines(std::string_view text)
{
    const std::size_t end = text.find('\n');
    return end != std::string_view::npos && end + 1 < text.size();
}

}  // namespace tqz::fuzz
