/*
 * Turns the environment into directories and the filter choice into file paths. FindInstallation
 * takes the CrossPoint directory first, because both configuration files are looked up under it
 * through ReadConfigValue. FindFilterFiles is separate and expects that directory as its fallback.
 */
#include "kurbix/installation.h"

#include <memory>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "kurbix/line_pieces.h"

namespace kurbix {

std::string CrossPointDirectory(const EnvironmentReader& env) {
  for (const char* name : {"CROSSPOINT", "XPOINT", "XP"}) {
    const std::string value = env(name);
    if (!value.empty()) {
      return vm::WithTrailingSeparator(vm::ToHostPath(value));
    }
  }
  return "";
}

std::string ReadConfigValue(std::string_view path, std::string_view prefix) {
  std::unique_ptr<vm::File> file;
  if (!vm::Files().Open(path, vm::OpenMode::kRead, &file).ok()) return "";
  LinePieces lines(*file);
  std::string piece;
  bool starts_line = false;
  while (lines.Next(&piece, &starts_line)) {
    // A long line can come in several pieces; a later piece that happens to begin with the prefix
    // must not count as a line.
    if (starts_line && vm::StartsWith(piece, prefix)) {
      return std::string(WithoutLineEnd(piece).substr(prefix.size()));
    }
  }
  return "";
}

namespace {

// A separator at the end, of the kind the value already uses.
std::string WithOwnSeparator(std::string dir) {
  if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
  // C:\XP gets a backslash; a value without any separator gets a slash.
  dir += dir.find('\\') != std::string::npos ? '\\' : '/';
  return dir;
}

}  // namespace

Installation FindInstallation(const EnvironmentReader& env) {
  Installation inst;
  inst.xp_dir = CrossPointDirectory(env);
  if (!inst.xp_dir.empty()) inst.autoexec_dir = inst.xp_dir + "AUTOEXEC/";
  const std::string log_dir =
      ReadConfigValue(vm::JoinPath(inst.xp_dir, "XPOINT.CFG"), "LogDir=");
  inst.log_dir = vm::WithTrailingSeparator(vm::ToHostPath(log_dir));
  inst.inbound_dir = vm::SingleLineValue(WithOwnSeparator(
      vm::UpperAsciiAndUmlauts(ReadConfigValue(vm::JoinPath(inst.xp_dir, "FIDO.CFG"), "InPath="))));
  return inst;
}

FilterFiles FindFilterFiles(Filter filter, std::string_view xp_dir) {
  const bool sievlet = filter == Filter::kSievlet;
  FilterFiles files;
  files.header.name = sievlet ? "HEADER.FIL" : "KOPF.TMP";
  files.mail.name = sievlet ? "MAIL.FIL" : "VMOUT.TMP";
  files.buffer.name = sievlet ? "PUFFER.FIL" : "VMPUFFER.TMP";
  // When neither place has the file, path keeps the second one tried and exists stays false.
  for (FilterFile* f : {&files.header, &files.mail, &files.buffer}) {
    f->path = f->name;
    f->exists = vm::Files().Exists(f->path);
    if (!f->exists) {
      // Plain joining, so xp_dir must be empty or end with a separator: xp/ gives xp/KOPF.TMP.
      f->path = std::string(xp_dir) + f->name;
      f->exists = vm::Files().Exists(f->path);
    }
  }
  return files;
}

}  // namespace kurbix
