// The TCP reply path: each receive of a reply wait handed to the dispatch
// (dispatch_socket_reply), which assembles the pieces into lines and decodes each.
//
// Input: one byte of link flags (server role, a settings run, a glyph run, the glyph index),
// one for the outstanding glyph read (see set_glyph_request), then receives, each a length byte and that many bytes; length 255 is a wait without an
// answer and length 0 the device closing the connection.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "core/link/command_link.h"
#include "core/link/reply_dispatch.h"
#include "reply_checks.h"

TQZ_FUZZ_TARGET(tcp_reply)
{
    using namespace tqz;
    using namespace tqz::fuzz;
    Input in(input);
    Fixture& f = fresh_fixture();
    const std::uint8_t flags = in.byte();
    f.link.interface_kind = 1;
    f.link.tcp_connected = 1;
    f.link.client_server = flags & 1;
    f.link.select_number = f.link.client_server == 1 ? 1 : 0;
    f.link.bulk_busy = (flags & 2) != 0 ? 17 : 0;
    f.link.glyph_bulk = (flags & 4) != 0 ? 1 : 0;
    f.image->glyph_index = flags >> 3;
    set_glyph_request(f, in.byte());
    while (!in.empty()) {
        const std::uint8_t length = in.byte();
        f.io.receives.emplace_back(length == 255 ? ScriptedLinkIo::kNoAnswer : in.bytes(length));
    }

    std::string assembled;  // the reply line taken in so far, by the rule of the link
    bool pending = false;
    ConfigImage& before = spare_image(0);
    copy_image(before, *f.image);
    for (const std::string& receive : f.io.receives) {
        const std::size_t boxes = f.prompter.texts.size();
        const int errors = f.prompter.errors;
        f.link.reply_error = 0;
        f.link.glyph_transfer_busy = 1;
        if (receive == ScriptedLinkIo::kNoAnswer)
            continue;  // a wait that ran out: nothing to dispatch (the wait's own tests cover it)
        f.link.socket_rx.fill(0);
        std::memcpy(f.link.socket_rx.data(), receive.data(), receive.size());
        f.link.socket_rx_len = static_cast<long>(receive.size());

        // The receive's text up to its first zero byte joins the line; a line ends at LF; one
        // longer than 599 characters is dropped whole.
        const std::string_view text(receive.data(), std::min(receive.find('\0'), receive.size()));
        owe_lines(f, text);
        if (several_lines(text) || (text.find('\n') != std::string_view::npos && text.back() != '\n')) {
            // Each line is matched on its own; what they may change together is not modelled.
            dispatch_socket_reply(f.session);
            TQZ_FUZZ_CHECK(f.link.socket_line.size() <= kMaxReplyLine);
            TQZ_FUZZ_CHECK(f.link.socket_line_pending == (f.link.socket_line.empty() ? 0 : 1));
            f.link.owed.clear();
            assembled = f.link.socket_line;
            pending = !assembled.empty();
            copy_image(before, *f.image);
            continue;
        }
        if (pending)
            assembled.append(text.substr(0, kMaxReplyLine + 1));
        else
            assembled.assign(text.substr(0, kMaxReplyLine + 1));
        pending = !assembled.empty() && assembled.back() != '\n';

        const DispatchResult result = dispatch_socket_reply(f.session);
        TQZ_FUZZ_CHECK(f.link.socket_line.size() <= kMaxReplyLine);
        if (assembled.size() > kMaxReplyLine) {
            TQZ_FUZZ_CHECK(result.kind == ReplyKind::too_long);
            TQZ_FUZZ_CHECK(f.link.socket_line_pending == 0);
            TQZ_FUZZ_CHECK(f.link.socket_line.empty());
            TQZ_FUZZ_CHECK(same_settings(*f.image, before));
            assembled.clear();
            pending = false;
            continue;
        }
        TQZ_FUZZ_CHECK(f.link.socket_line_pending == (pending ? 1 : 0));
        if (assembled.empty()) {
            TQZ_FUZZ_CHECK(result.kind == ReplyKind::incomplete);
            continue;
        }
        if (pending) {
            TQZ_FUZZ_CHECK(result.kind == ReplyKind::incomplete);
            TQZ_FUZZ_CHECK(f.link.socket_line == assembled);
            TQZ_FUZZ_CHECK(f.prompter.texts.size() == boxes);
            continue;  // nothing was decoded: the check at the end covers the image
        }
        TQZ_FUZZ_CHECK(result.kind != ReplyKind::incomplete);
        TQZ_FUZZ_CHECK(f.link.socket_line.empty());
        const bool quiet = f.link.bulk_busy != 0 || f.link.glyph_bulk != 0;
        // On TCP/IP acknowledgements and error codes are prefixes.
        if (result.kind == ReplyKind::acknowledged) {
            TQZ_FUZZ_CHECK(assembled.starts_with("GO"));
            TQZ_FUZZ_CHECK(f.prompter.texts.size() == boxes + (quiet ? 0 : 1));
        }
        if (result.kind == ReplyKind::error_code)
            TQZ_FUZZ_CHECK(assembled.size() >= 2 && assembled[0] == 'E' && assembled[1] >= '0' &&
                           assembled[1] <= '3');
        const std::string line = assembled;
        check_dispatched(f, before, line, result, boxes, errors, [&] {
            std::memcpy(f.link.socket_rx.data(), receive.data(), receive.size());
            f.link.socket_rx_len = static_cast<long>(receive.size());
            f.link.socket_line = line.substr(0, line.size() - text.size());
            f.link.socket_line_pending = f.link.socket_line.empty() ? 0 : 1;
            owe_lines(f, line);
            return dispatch_socket_reply(f.session);
        });
        TQZ_FUZZ_CHECK(f.link.glyph_transfer_busy == 0);
        if (result.kind == ReplyKind::glyph)
            copy_image(before, *f.image);
        else if (changes_image(result.kind))
            copy_settings(before, *f.image);
    }
    TQZ_FUZZ_CHECK(same_image(*f.image, before));  // the glyph stores too
}
