// What a device holding `device` answers to each read of the read-all run, built with the
// core's builders (a read-back reply has the layout of its set command): for dialog tests on
// the fake link that script a whole read run.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "core/model/config_image.h"

// The reply to one read command (with its CR LF).
std::string read_all_answer(const tqz::ConfigImage& device, const std::string& command);

// The 306 replies of a read-all run, in order, appended to `replies`.
void append_read_all_answers(const tqz::ConfigImage& device, std::deque<std::optional<std::string>>& replies);
