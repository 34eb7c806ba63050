#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/result.h"

// The program folder: where a program finds what it ships with (its programs, the web-process
// extension, interface/) and writes beside itself (Log/, the downloader's orders/, what pages
// write). Both programs take it from here, so a page sees the same layout whichever started it.
//
// A program folder the user may create entries in (the build tree, an unpacked portable folder)
// is used as it is. An installed one (<prefix>/lib/kestrane/) is read-only for users: then the
// per-user folder, kestrane/ in the user's data folder ($XDG_DATA_HOME, else ~/.local/share),
// stands in for it. It is made with mode 0700 on first use and holds symbolic links to the
// installed entries (kInstalledEntries), checked at every start so that an upgrade or another
// install location is followed; a real file or folder the user put under such a name is left
// alone (a folder of pages of the user's own is shown instead of the installed one).

// The folder of a program file: `programPath` cut after its last "/" or "\" (empty when it has
// none).
std::string FolderOfProgramFile(const std::string& programPath);

// What the per-user folder links to, by name, in the installed program folder.
inline constexpr std::array<std::string_view, 5> kInstalledEntries = {
    "kestrane", "downloader", "kestrane-bridge", "kestrane-webext", "interface"};

struct CProgramFolder {
  std::string m_folder;    // ends in "/" unless it is empty (a program started by a bare name)
  std::string m_warning;   // when not empty: one line for standard error on what will fail
  bool m_perUser = false;  // m_folder is the per-user folder standing in for a read-only one
};

// The program folder to use for `folder`, the one the program names itself (windows-1251,
// ending in "/"). An empty `folder` (the current folder) is kept as it is. When neither `folder`
// nor the per-user folder takes new entries, `folder` is kept and m_warning says why the run
// log and writes beside the program will fail; a link that could not be made is warned about
// the same way.
CProgramFolder ChooseProgramFolder(const std::string& folder);

// Makes `perUserFolder` (ending in "/") hold links to the entries of `installedFolder` (absolute,
// ending in "/") that exist there; what stands under an entry's name and is no link stays.
// Fails with the first link that could not be made or re-pointed.
platform::CResult<void> LinkInstalledEntries(const std::string& perUserFolder,
                                             const std::string& installedFolder);
