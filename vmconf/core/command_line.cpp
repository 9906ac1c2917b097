#include "vmconf/core/command_line.h"

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf {
namespace {

// The value behind `switch_text` up to the next blank; its start and end
// positions in the line are returned too (npos when the switch is absent).
struct Value {
  size_t begin = std::string::npos;
  size_t end = std::string::npos;
};

Value FindValue(const std::string& upper, std::string_view switch_text) {
  Value v;
  const size_t at = upper.find(switch_text);
  if (at == std::string::npos) return v;
  v.begin = at + switch_text.size();
  v.end = upper.find(' ', v.begin);
  if (v.end == std::string::npos) v.end = upper.size();
  return v;
}

}  // namespace

std::optional<std::string> UnknownOptionMessage(const std::vector<std::string>& args) {
  if (args.empty() || args[0].empty() || args[0][0] != '-') return std::nullopt;
  return vm::Cp437("vmconf: Unbekannte Option ") + vm::PathText(args[0]) +
         vm::Cp437(". Die Schalter von vmconf beginnen mit \"/\"; die Konfigurationsdatei "
                   "wird ohne \"-\" davor genannt.\n\n");
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

CommandLine ParseCommandLine(std::string_view raw) {
  size_t lead = 0;
  while (lead < raw.size() && raw[lead] == ' ') ++lead;
  const std::string original(raw.substr(lead));

  CommandLine cmd;
  cmd.Line = vm::UpperAscii(original);

  // Blank out the file names behind "/AC:" and "/STATS:" for the search of
  // the other switches; upper-casing keeps every position, so the names are
  // taken from the original line in the letter case the user gave.
  std::string searched = cmd.Line;
  for (std::string_view sw : {std::string_view("/AC:"), std::string_view("/STATS:")}) {
    const Value v = FindValue(cmd.Line, sw);
    if (v.begin == std::string::npos) continue;
    std::string name = vm::Trim(std::string_view(original).substr(v.begin, v.end - v.begin));
    if (sw == "/AC:") {
      cmd.Ac = true;
      cmd.AcFile = name;
    } else {
      cmd.Stats = true;
      cmd.StatsFile = name;
    }
    for (size_t i = v.begin; i < v.end; ++i) searched[i] = ' ';
  }

  auto has = [&](std::string_view s) { return searched.find(s) != std::string::npos; };
  cmd.Stat = has("/STAT");
  cmd.Shuff = has("/SHUFF");
  cmd.Te = has("/TE");
  cmd.ThreeD = has("/3D");
  cmd.BT = has("/BT");
  cmd.KH = has("/KH");
  cmd.KB = has("/KB");
  cmd.Help = has("/?");
  return cmd;
}

ConfigName CutConfigName(const std::string& upper_line) {
  std::string rest = upper_line.substr(0, upper_line.find('.'));
  for (std::string_view sw : {"/KH", "/BT", "/TE", "/3D", "/AC", "/KB"}) {
    const size_t at = rest.find(sw);
    if (at != std::string::npos) rest.erase(at);
  }
  ConfigName out;
  out.rest = rest;
  if (rest.find(':') != std::string::npos) {
    out.refused = true;
    return out;
  }
  out.name = vm::Trim(rest);
  return out;
}

StartMode ChooseMode(const CommandLine& cmd, const ConfigName& name) {
  if (cmd.Stat) return StartMode::kStatistics;
  if (cmd.Shuff) return StartMode::kShuffler;
  if (name.refused) return StartMode::kRefusedName;
  if (cmd.Line.empty() || cmd.Help || name.name.empty()) return StartMode::kUsage;
  if (cmd.Ac) return StartMode::kThreadRule;
  if (cmd.Te) return StartMode::kAppointmentFile;
  return StartMode::kNormal;
}

}  // namespace vmconf
