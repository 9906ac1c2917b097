#pragma once
// What every program of the suite answers before it reads anything else:
// "-h"/"--help" and "--version", and where the installation's read-only
// data lies.

#include <string>
#include <string_view>
#include <vector>

namespace vm {

// The suite's version, one for all three programs, set in the build.
std::string_view SuiteVersion();

// "<program> (VMConf-Suite) <version>" and a line end.
std::string VersionText(std::string_view program);

enum class InfoSwitch { kNone, kHelp, kVersion };

// The first argument that is exactly "-h", "--help" or "--version"; such a
// word is never a name or a value of the programs' own switches.
InfoSwitch FindInfoSwitch(const std::vector<std::string>& args);

// The installation's read-only data of the suite: "share/vmconf/" below the
// prefix of the program's own executable (the directory above its "bin/"),
// with a trailing "/". exe is the executable's path as the host reports it;
// "" gives "".
std::string DataDirOf(std::string_view exe);
// DataDirOf the running program (/proc/self/exe); "" when it cannot be read.
std::string InstalledDataDir();

}  // namespace vm
