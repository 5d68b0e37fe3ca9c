/*
 * Turns title bytes into widget text and back without losing device pairs. title_to_text scans the
 * bytes and swaps each pair for one private-use character; title_from_text and title_text_bytes
 * both go through split_text, so encoding and counting tell pairs from ordinary text in the same
 * way.
 */
#include "gui/text/title_text.h"

#include <QList>

#include "core/model/cp932_text.h"
#include "gui/text/cp932_codec.h"

namespace {

bool is_device_pair_start(unsigned char byte)
{
    return byte <= 0x13;
}

// Calls `on_text(run)` for each run of code page 932 characters of `text` and `on_pair(value)`
// for each device pair character, in order.
template <class OnText, class OnPair>
void split_text(const QString& text, OnText on_text, OnPair on_pair)
{
    QString run;
    for (const char32_t c : text.toUcs4()) {
        if (c >= kDevicePairBase && c <= kDevicePairLast) {
            if (!run.isEmpty())
                on_text(run);
            run.clear();
            on_pair(static_cast<unsigned>(c - kDevicePairBase));
            continue;
        }
        run += QString::fromUcs4(&c, 1);
    }
    if (!run.isEmpty())
        on_text(run);
}

}  // namespace

QString title_to_text(std::string_view title)
{
    QString text;
    std::size_t run_start = 0;
    std::size_t i = 0;
    auto flush = [&](std::size_t end) {
        if (end > run_start)
            text += from_cp932(title.substr(run_start, end - run_start));
    };
    while (i < title.size()) {
        const auto byte = static_cast<unsigned char>(title[i]);
        // A start byte in last place has no partner and stays in the run. The bytes 0x01 0x02
        // become U+F0102.
        if (is_device_pair_start(byte) && i + 1 < title.size()) {
            flush(i);
            const auto second = static_cast<unsigned char>(title[i + 1]);
            const char32_t c = kDevicePairBase + (static_cast<char32_t>(byte) << 8 | second);
            text += QString::fromUcs4(&c, 1);
            i += 2;
            run_start = i;
            continue;
        }
        // A lead byte takes the next byte with it, so that a second byte is never tested as a pair
        // start.
        i += tqz::is_cp932_lead_byte(byte) && i + 1 < title.size() ? 2 : 1;
    }
    flush(title.size());
    return text;
}

std::optional<std::string> title_from_text(const QString& text)
{
    std::string bytes;
    bool ok = true;
    split_text(
        text,
        [&](const QString& run) {
            for (const QChar c : run) {
                // A control character could read back as half of a device pair: a tab before "A"
                // would return as the pair 0x0941.
                if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                    ok = false;
            }
            bool encoded = false;
            bytes += to_cp932(run, &encoded);
            // One failed run refuses the whole title, even if later runs encode.
            ok = ok && encoded;
        },
        [&](unsigned value) {
            // High byte first, the order in which title_to_text reads the pair.
            bytes += static_cast<char>(value >> 8);
            bytes += static_cast<char>(value & 0xFF);
        });
    if (!ok)
        return std::nullopt;
    return bytes;
}

std::size_t title_text_bytes(const QString& text)
{
    std::size_t bytes = 0;
    split_text(
        text,
        [&](const QString& run) {
            // '?' stands in for each character without a form; count those as two bytes.
            for (const char32_t c : run.toUcs4()) {
                const QString one = QString::fromUcs4(&c, 1);
                bool encoded = false;
                const std::size_t length = to_cp932(one, &encoded).size();
                // "Aあ" followed by an emoji counts 1 + 2 + 2 = 5.
                bytes += encoded ? length : 2;
            }
        },
        [&](unsigned) { bytes += 2; });
    return bytes;
}
