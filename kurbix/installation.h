#pragma once
// Where kurbix finds CrossPoint and the filter's temporary files: the
// CrossPoint directory from the environment, the log and inbound directories
// from CrossPoint's configuration files, and the three temporary files.

#include <functional>
#include <string>
#include <string_view>

#include "kurbix/command_line.h"

namespace kurbix {

// Reads an environment variable; "" when it is unset.
using EnvironmentReader = std::function<std::string(const char* name)>;

// CrossPoint's directories as kurbix uses them. Every non-empty directory
// ends with "/".
struct Installation {
  std::string xp_dir;        // "CROSSPOINT", else "XPOINT", else "XP", as set
  std::string autoexec_dir;  // xp_dir + "AUTOEXEC/"; "" without xp_dir
  std::string log_dir;       // "LogDir=" of XPOINT.CFG; "" when there is none
  // "InPath=" of FIDO.CFG, as CrossPoint wrote it but upper-cased, with a
  // separator at its end; it only goes into the "Datei: " line, so CR, LF
  // and NUL in it are blanks.
  std::string inbound_dir;
};

// The CrossPoint directory from the environment: the first of "CROSSPOINT",
// "XPOINT", "XP" that is not empty, "\" made "/", a "/" added when missing.
// Its letter case stays as set: a directory is looked for as it is spelt
// first, and only where that does not exist in any other case. "" when none.
std::string CrossPointDirectory(const EnvironmentReader& env);

// The rest of the first line of the file that begins with prefix (exactly),
// without its line end; "" when the file cannot be read or has no such line.
std::string ReadConfigValue(std::string_view path, std::string_view prefix);

Installation FindInstallation(const EnvironmentReader& env);

// One of the filter's temporary files.
struct FilterFile {
  std::string name;  // the file name, as the messages show it
  std::string path;  // where it was looked for last
  bool exists = false;
};

struct FilterFiles {
  FilterFile header;  // the original message's ZCONNECT header
  FilterFile mail;    // its text
  FilterFile buffer;  // the message as a ZCONNECT buffer
};

// Each file is looked for in the current directory first, then in the
// CrossPoint directory.
FilterFiles FindFilterFiles(Filter filter, std::string_view xp_dir);

}  // namespace kurbix
