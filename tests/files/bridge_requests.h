#pragma once

// Requests to kestrane-bridge and its answers as JSON values, for the file services' tests.

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

inline nlohmann::json Request(std::initializer_list<nlohmann::json> items) {
  return nlohmann::json(items);
}

// The answers to `requests`, parsed.
inline std::vector<nlohmann::json> Ask(const std::vector<nlohmann::json>& requests,
                                       const CTempFolder& app) {
  std::vector<std::string> lines;
  for (const auto& request : requests) {
    lines.push_back(request.dump());
  }
  std::vector<nlohmann::json> answers;
  for (const auto& line : RunBridge(lines, app.Path().string())) {
    answers.push_back(nlohmann::json::parse(line));
  }
  return answers;
}

inline nlohmann::json Result(const nlohmann::json& value) {
  return nlohmann::json{{"result", value}};
}
