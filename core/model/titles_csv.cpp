/*
 * Writes the titles of an image as CSV text and reads such text back into an image. The import
 * works in stages: the text is cut into rows of fields, the header is compared, then each row is
 * checked and its title parked in a side array. The image is touched only after the last row, and
 * only if no error was recorded. A syntax error or a wrong header ends the import at once, while
 * errors in single rows are collected so that one run can report several.
 */
#include "core/model/titles_csv.h"

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "core/link/commands.h"
#include "core/model/field_encoding.h"
#include "core/model/setting_descriptors.h"

namespace tqz {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kHeader = "line,label,title";

// Wraps a field only if it holds a comma, quote, CR or LF, or starts with a space; an empty field
// stays bare. Inner quotes are doubled: a "b" becomes "a ""b""".
std::string quoted(const std::string& field)
{
    if (field.find_first_of(",\"\r\n") == std::string::npos && (field.empty() || field.front() != ' '))
        return field;
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

struct Row {
    int line = 0;  // of the text, from 1
    std::vector<std::string> fields;
};

// RFC 4180 records: fields split at commas, quoted fields may hold commas, doubled quotes and
// line breaks. A record ends at CR LF or a bare LF. nullopt, with `error`, on a quote that is
// not closed or text after a closing quote.
std::optional<std::vector<Row>> records(std::string_view text, int& error_line, std::string& error)
{
    std::vector<Row> rows;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        // The row keeps the line it starts on, because `line` moves ahead when a quoted field
        // spans several lines.
        Row row{line, {}};
        std::string field;
        bool in_record = true;
        while (in_record) {
            field.clear();
            // A quote opens a quoted field only as its first character; in a"b it is ordinary
            // text.
            if (i < text.size() && text[i] == '"') {
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Only LF is counted, so a CR LF inside quotes is one line; both characters
                    // stay in the field.
                    if (text[i] == '\n')
                        ++line;
                    field += text[i++];
                }
                if (!closed) {
                    // By now `line` has run to the end of the text, so the start of the row is the
                    // more useful place to report.
                    error_line = row.line;
                    error = "a quoted field is not closed";
                    return std::nullopt;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
                    error_line = line;
                    error = "text after the closing quote of a field";
                    return std::nullopt;
                }
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
                    field += text[i++];
            }
            row.fields.push_back(field);
            // A comma promises another field even at the end of the text: "1,001," gives three
            // fields, the last one empty.
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            // CR and LF are each optional here, so a lone CR or the end of the text closes a
            // record too. A final line break adds no extra row.
            if (i < text.size() && text[i] == '\r')
                ++i;
            if (i < text.size() && text[i] == '\n')
                ++i;
            ++line;
            in_record = false;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The whole field must be a number within 1..kTitleLines. Spaces, a plus sign, trailing text
// ("12a") and overflow are refused, while leading zeros pass: "007" is 7.
std::optional<int> line_number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > kTitleLines)
        return std::nullopt;
    return value;
}

}  // namespace

std::string titles_csv(const ConfigImage& image)
{
    std::string out(kBom);
    out += kHeader;
    out += "\r\n";
    for (int line = 0; line < kTitleLines; ++line) {
        out += std::to_string(line + 1) + "," + title_line_label(image, line) + "," +
               quoted(escaped_title_text(image.page_title[static_cast<std::size_t>(line)])) + "\r\n";
    }
    return out;
}

TextImportResult import_titles_csv(std::string_view text, ConfigImage& image)
{
    TextImportResult result;
    // Past kMaxImportErrors only the flag is set, so the list stays bounded while the remaining
    // rows are still checked.
    const auto error = [&](int line, std::string setting, std::string message) {
        if (result.errors.size() >= kMaxImportErrors) {
            result.more_errors = true;
            return;
        }
        result.errors.push_back({line, std::move(setting), std::move(message)});
    };
    // The mark is optional on input; left in place it would stick to the first header name and
    // fail the comparison.
    if (text.starts_with(kBom))
        text.remove_prefix(kBom.size());
    int error_line = 0;
    std::string why;
    const std::optional<std::vector<Row>> rows = records(text, error_line, why);
    if (!rows) {
        error(error_line, "", why);
        return result;
    }
    if (rows->empty() || rows->front().fields != std::vector<std::string>{"line", "label", "title"}) {
        error(1, "", "the first line must be the header \"line,label,title\"");
        return result;
    }
    // The labels of both page modes, from the one labelling rule.
    static const auto labels = [] {
        auto modes = std::make_unique<ConfigImage>();
        std::array<std::array<std::string, 2>, kTitleLines> both;
        // Each line gets its label under page mode 0 and 1. The table is built on the first import
        // that gets this far and kept for later ones.
        for (int mode = 0; mode < 2; ++mode) {
            modes->page_mode = mode;
            for (int line = 0; line < kTitleLines; ++line)
                both[static_cast<std::size_t>(line)][static_cast<std::size_t>(mode)] = title_line_label(
                    *modes, line);
        }
        return both;
    }();
    // An empty optional means that no row has supplied the line yet, which differs from a row
    // supplying an empty title.
    std::array<std::optional<std::string>, kTitleLines> titles;
    int given = 0;
    for (std::size_t r = 1; r < rows->size(); ++r) {
        const Row& row = (*rows)[r];
        if (row.fields.size() == 1 && row.fields[0].empty())
            continue;  // an empty line
        if (row.fields.size() != 3) {
            error(row.line, "",
                  "a row has the three fields line, label and title, not " +
                      std::to_string(row.fields.size()));
            continue;
        }
        const std::optional<int> line = line_number(row.fields[0]);
        if (!line) {
            error(row.line, "", "\"" + row.fields[0] + "\" is no title line 1..256");
            continue;
        }
        const auto index = static_cast<std::size_t>(*line - 1);
        const std::string setting = std::string(kTitleGroup) + " " + std::to_string(*line);
        // Either mode's label is accepted, whatever mode `image` is in. The check catches a title
        // that has slipped to another line's number.
        if (row.fields[1] != labels[index][0] && row.fields[1] != labels[index][1]) {
            error(row.line, setting,
                  "the label \"" + row.fields[1] + "\" is not line " + std::to_string(*line) + "'s (\"" +
                      labels[index][0] + "\" or \"" + labels[index][1] + "\")");
            continue;
        }
        // Only an accepted row occupies its line, so a row repeating the number of a rejected one
        // is not reported as a duplicate.
        if (titles[index]) {
            error(row.line, setting, "the line comes twice");
            continue;
        }
        TitleBytes title = importable_title(row.fields[2], false);
        if (!title.bytes) {
            error(row.line, setting, title.error);
            continue;
        }
        titles[index] = std::move(title.bytes);
        ++given;
    }
    // Rejected rows count as missing too: 250 accepted titles out of 256 leave 6. This is set
    // before the error return, so it also holds for a failed import that reached the rows.
    result.missing = kTitleLines - given;
    if (!result.errors.empty())
        return result;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles[i])
            image.page_title[i] = std::move(*titles[i]);
    }
    result.ok = true;
    return result;
}

}  // namespace tqz
