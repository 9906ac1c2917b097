#include "common/program_info.h"

#include <unistd.h>

#include <climits>

#ifndef VM_SUITE_VERSION
#error "VM_SUITE_VERSION is set by the build"
#endif

namespace vm {

std::string_view SuiteVersion() { return VM_SUITE_VERSION; }

std::string VersionText(std::string_view program) {
  return std::string(program) + " (VMConf-Suite) " + std::string(SuiteVersion()) + "\n";
}

InfoSwitch FindInfoSwitch(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "-h" || arg == "--help") return InfoSwitch::kHelp;
    if (arg == "--version") return InfoSwitch::kVersion;
  }
  return InfoSwitch::kNone;
}

std::string DataDirOf(std::string_view exe) {
  const std::size_t slash = exe.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  std::string_view dir = exe.substr(0, slash);  // .../bin
  const std::size_t up = dir.find_last_of('/');
  const std::string_view prefix = up == std::string_view::npos ? std::string_view(".") : dir.substr(0, up);
  return std::string(prefix) + "/share/vmconf/";
}

std::string InstalledDataDir() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return {};
  return DataDirOf(std::string_view(path, static_cast<std::size_t>(n)));
}

}  // namespace vm
