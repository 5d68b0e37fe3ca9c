// The serial reply path: the reads of the port cut into lines (SerialLineAssembler), each line
// dispatched (dispatch_serial_reply) and decoded into the image.
//
// Input: one byte of link flags (RS-485, a settings run, a glyph run, the glyph index), one
// for the outstanding glyph read (see set_glyph_request), then reads, each a length byte and
// that many bytes.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "core/link/reply_dispatch.h"
#include "core/link/serial_line.h"
#include "reply_checks.h"

TQZ_FUZZ_TARGET(serial_reply)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    Fixture& f = fresh_fixture();
    const std::uint8_t flags = in.byte();
    f.link.rs_control = flags & 1;
    f.link.bulk_busy = (flags & 2) != 0 ? 17 : 0;
    f.link.glyph_bulk = (flags & 4) != 0 ? 1 : 0;
    f.image->glyph_index = flags >> 3;  // 0..31: a registration of every size
    set_glyph_request(f, in.byte());

    SerialLineAssembler assembler;
    std::string since_line;      // the bytes read since the last line, up to one past the limit
    std::size_t since_size = 0;  // and how many there were
    ConfigImage& before = spare_image(0);
    copy_image(before, *f.image);

    while (!in.empty()) {
        const std::string_view chunk = in.bytes(in.byte());
        since_size += chunk.size();
        since_line.append(
            chunk.substr(0, kMaxReplyLine + 1 - std::min(since_line.size(), kMaxReplyLine + 1)));
        const SerialLineAssembler::Result result = assembler.feed(chunk);

        // A line ends exactly when a read ends in LF; it is every byte since the last line,
        // or, past the 599-character limit, dropped whole.
        const bool ends = !chunk.empty() && chunk.back() == '\n';
        if (!ends) {
            TQZ_FUZZ_CHECK(result.status == SerialLineAssembler::Status::none);
            continue;
        }
        const std::size_t boxes = f.prompter.texts.size();
        const int errors = f.prompter.errors;
        f.link.expect_reply = 1;
        f.link.reply_timeout_ticks = 9;
        f.link.glyph_transfer_busy = 1;
        f.link.ack_received = 0;
        ReplyKind kind = ReplyKind::too_long;
        // A read past the limit is dropped as one reply, whatever line ends it holds: it
        // answers one command.
        owe_lines(f, since_size > kMaxReplyLine ? std::string_view("\n") : std::string_view(since_line));
        if (since_size <= kMaxReplyLine && several_lines(result.line)) {
            // Each line is matched on its own; what they may change together is not modelled.
            TQZ_FUZZ_CHECK(result.status == SerialLineAssembler::Status::line);
            dispatch_serial_reply(f.session, result.line);
            f.link.owed.clear();
            f.link.expect_reply = 0;
            copy_image(before, *f.image);
            since_line.clear();
            since_size = 0;
            continue;
        }
        if (since_size > kMaxReplyLine) {
            TQZ_FUZZ_CHECK(result.status == SerialLineAssembler::Status::too_long);
            const DispatchResult dropped = discard_overlong_serial_reply(f.session);
            TQZ_FUZZ_CHECK(dropped.kind == ReplyKind::too_long);
            TQZ_FUZZ_CHECK(same_settings(*f.image, before));
        } else {
            TQZ_FUZZ_CHECK(result.status == SerialLineAssembler::Status::line);
            TQZ_FUZZ_CHECK(result.line == since_line);
            const DispatchResult dispatched = dispatch_serial_reply(f.session, result.line);
            kind = dispatched.kind;
            std::string_view text = result.line;
            if (f.link.rs_control == 1)
                text.remove_prefix(std::min<std::size_t>(2, text.size()));
            const bool quiet = f.link.bulk_busy != 0 || f.link.glyph_bulk != 0;
            // On the serial link acknowledgements and error codes are whole lines.
            if (dispatched.kind == ReplyKind::acknowledged) {
                TQZ_FUZZ_CHECK(text == "GO\r\n");
                TQZ_FUZZ_CHECK(f.link.ack_received == (quiet ? 0 : 1));
            }
            if (dispatched.kind == ReplyKind::error_code || dispatched.kind == ReplyKind::negative)
                TQZ_FUZZ_CHECK(text.size() == 4 && text.substr(2) == "\r\n");
            if (dispatched.kind == ReplyKind::firmware_version)
                TQZ_FUZZ_CHECK(f.link.ack_received == 1);
            check_dispatched(f, before, text, dispatched, boxes, errors, [&] {
                owe_lines(f, result.line);
                return dispatch_serial_reply(f.session, result.line);
            });
        }
        TQZ_FUZZ_CHECK(f.link.expect_reply == 0);
        TQZ_FUZZ_CHECK(f.link.reply_timeout_ticks == 0);
        if (kind == ReplyKind::glyph)
            copy_image(before, *f.image);
        else if (changes_image(kind))
            copy_settings(before, *f.image);
        since_line.clear();
        since_size = 0;
    }
    TQZ_FUZZ_CHECK(same_image(*f.image, before));  // the glyph stores too
}
