#pragma once

#include <string>
#include <variant>

// A value as page script hands it to the bridge or receives it back. Script text is UTF-8 here:
// the web engine's script API and the headless host's JSON both deliver it in that form.
struct CScriptNull {
  bool operator==(const CScriptNull&) const = default;
};
using ScriptValue =
    std::variant<std::monostate /* undefined */, CScriptNull, bool, double, std::string>;
