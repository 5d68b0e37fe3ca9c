/*
 * Turns a read command into the matching reply by passing the device image to the builder of the
 * corresponding set command. Names that carry a number are recognised by prefix, and the others
 * are looked up whole. The read-all function walks the run's steps in order, so the queued replies
 * line up with the commands as they go out.
 */
#include "device_answers.h"

#include <map>

#include "core/link/bulk_steps.h"
#include "core/link/commands.h"
#include "core/model/field_encoding.h"

std::string read_all_answer(const tqz::ConfigImage& device, const std::string& command)
{
    using Builder = std::string (*)(const tqz::ConfigImage&);
    // The RPAST entry wraps its builder to supply a second argument; a lambda without captures
    // still converts to the plain function pointer Builder.
    static const std::map<std::string, Builder> kSingles{
        {"RACA", tqz::alarm_connectors_command},
        {"RAD", tqz::alarm_display_command},
        {"RAM", tqz::alarm_mode_command},
        {"RAP", tqz::alarm_polarity_command},
        {"RAR", tqz::alarm_return_command},
        {"RCFST", tqz::font_size_top_command},
        {"RCFSB", tqz::font_size_bottom_command},
        {"RCI", tqz::connector_input_command},
        {"RIDOB", tqz::offset_bottom_command},
        {"RIDOT", tqz::offset_top_command},
        {"RIDP", tqz::all_title_positions_command},
        {"RIDPM", tqz::page_mode_command},
        {"RPAST",
         [](const tqz::ConfigImage& i) { return tqz::auto_switch_times_command(i, tqz::kTitleLines); }},
        {"RPOSP", tqz::power_on_page_command},
        {"RRM", tqz::remote_mode_command},
        {"RTSD", tqz::date_display_command},
        {"RTSDR", tqz::date_range_command},
        {"RTSDS", tqz::date_size_command},
    };
    // The command must end in CR LF, which is cut off here: "RACA\r\n" is looked up as "RACA".
    const std::string name = command.substr(0, command.size() - 2);
    // Numbers in commands count from 1 and the builder's index from 0, so "RCA12" asks for index
    // 11.
    if (name.starts_with("RCA"))
        return *tqz::encode_title_command(device, std::stoi(name.substr(3)) - 1);
    if (name.starts_with("RSD"))
        return *tqz::schedule_day_command(device, std::stoi(name.substr(3)) - 1);
    if (name == "RADT")
        return *tqz::alarm_hold_time_command(device);
    // at() throws std::out_of_range for a name that is not in the table.
    return kSingles.at(name)(device);
}

void append_read_all_answers(const tqz::ConfigImage& device, std::deque<std::optional<std::string>>& replies)
{
    for (int step = 1; step <= tqz::kReadAllSteps; ++step)
        replies.push_back(read_all_answer(device, tqz::read_all_command(step)));
}
