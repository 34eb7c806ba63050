#pragma once

#include <string>

// net_check_url: sends one GET to `url` and returns the reason phrase of the final answer's
// status line (after redirects) converted from UTF-8 to windows-1251, whatever the status; the
// empty string when no answer could be had.
std::string NetCheckUrl(const std::string& url);
