#pragma once

#include <string>
#include <vector>

// The arguments that the control center was started with: those after the program path, and
// after the options that the window toolkit took for itself, in UTF-8
// (platform::ProgramArguments).
// main() records them once, before the first bridge call; system_getCmdLine reads them.
void RecordProgramArguments(std::vector<std::string> arguments);
const std::vector<std::string>& RecordedProgramArguments();

// The page's form of the arguments: each converted to windows-1251 ("?" for what it lacks),
// ASCII white space trimmed at both ends, and followed by "\n"; empty for no arguments.
std::string FormatCommandLineText(const std::vector<std::string>& arguments);
