/*
 * Converts between QString and code page 932 bytes by way of UTF-8, the form the core's converters
 * work with. Lengths and cuts are measured by encoding with to_cp932 itself, so they agree with
 * the bytes it writes.
 */
#include "gui/text/cp932_codec.h"

#include <QByteArray>

#include "core/model/cp932_text.h"

QString from_cp932(std::string_view bytes)
{
    const std::string utf8 = tqz::cp932_to_utf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string to_cp932(const QString& text, bool* ok)
{
    const QByteArray utf8 = text.toUtf8();
    return tqz::utf8_to_cp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), ok);
}

std::size_t cp932_length(const QString& text)
{
    return to_cp932(text).size();
}

QString truncate_to_cp932_bytes(const QString& text, std::size_t max_bytes)
{
    std::size_t used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        // A surrogate pair is one character.
        const qsizetype width = text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        const std::size_t bytes = cp932_length(text.mid(end, width));
        // With max_bytes 3, "あい" stops at 2 + 2 > 3: "あ" is returned and one byte stays unused.
        if (used + bytes > max_bytes)
            break;
        used += bytes;
        end += width;
    }
    return text.left(end);
}
