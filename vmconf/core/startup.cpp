#include "vmconf/core/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "vmconf/core/app.h"
#include "vmconf/core/command_line.h"
#include "vmconf/core/openers.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/ui/application.h"

namespace vmconf {
namespace {

std::optional<std::string> Getenv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void LoadLanguageFile() {
  AppState& app = App();
  const std::string path = app.VmDir + "VMCONF.LNG";
  std::string contents;
  if (!vm::Files().Exists(path) || !vm::Files().ReadAll(path, &contents).ok()) return;
  app.LanguageFile = std::make_shared<const Language>(contents);
}

// The window settings that every window shares.
void ApplyGlobalSettings() {
  const ColourSet& c = App().Colours;
  ui::Settings& s = ui::App().settings();
  s.button_fore = c.button1.fg;
  s.hotkey_fore = c.button2.fg;
  s.three_d = App().Flags.ThreeD;
  s.inactive_title_fore = c.mbox[0].fg;
  s.inactive_title_back = c.mbox[0].bg;
  s.msgbox_fore = c.mbox[0].fg;
  s.msgbox_back = c.mbox[0].bg;
  s.msgbox_button_back = c.button1.bg;
}

void ShowUsage() {
  if (App().LanguageFile) {
    ShowText("@NOVMCFILE");
    return;
  }
  const std::string text =
      "VMCONF.LNG not found\r\rAufruf-Format:\r\rC:\\>VMCONF <Konfigurationsdatei>";
  if (ui::Application::Current() == nullptr) {
    ShowMessage(text);
    return;
  }
  ui::MsgBox(text, ui::kOkOnly, "Aufruf-Hilfe");
}

// Reads the option file into the window, or notes where it will be created.
// False when it exists but cannot be read: then nothing may overwrite it.
bool LoadOptionFile(VMCMain& main, const std::string& name) {
  AppState& app = App();
  const std::string wanted = app.VmDir + name + ".VMC";
  if (!vm::Files().Exists(wanted)) {
    app.ConfigPath = wanted;
    return true;
  }
  // The spelling the directory has (a DOS disk gives capitals, a Linux port
  // small letters).
  app.ConfigPath = app.VmDir + vm::BaseName(vm::Files().Resolve(wanted));
  std::string contents;
  const vm::Status read = vm::Files().ReadAll(app.ConfigPath, &contents);
  if (!read.ok()) {
    ShowMessage(read.message());
    return false;
  }
  OptionValues values = main.Values();
  ApplyOptionString(LastLine(contents), values);
  main.SetValues(values);
  return true;
}

// Fills AcHeader from the message-header file; false when it is missing or
// lacks the recipient and every other line that identifies the message.
bool ReadAcHeader(const std::string& file) {
  AppState& app = App();
  const std::string path = vm::ContainsPath(file) ? file : app.XpDir + file;
  std::string contents;
  if (!vm::Files().Exists(path) || !vm::Files().ReadAll(path, &contents).ok()) return false;
  for (const std::string& line : SplitTextLines(contents)) {
    const std::string_view head = std::string_view(line).substr(0, 4);
    std::string* field = nullptr;
    if (head == "EMP:") field = &app.AcHeader.Emp;
    else if (head == "BET:") field = &app.AcHeader.Bet;
    else if (head == "ABS:") field = &app.AcHeader.Abs;
    else if (head == "MID:") field = &app.AcHeader.Mid;
    if (field != nullptr) *field = vm::TrimLeft(std::string_view(line).substr(4));
  }
  const AcHeaderFields& h = app.AcHeader;
  return !h.Emp.empty() && !(h.Bet.empty() && h.Abs.empty() && h.Mid.empty());
}

int ThreadRuleMode(VMCMain& main) {
  AppState& app = App();
  main.Hide();
  const std::string filter = main.TFilterDatei.Text();
  if (filter.empty()) {
    // Without a filter file the rule would go into a file "VmDir/.TXT" that
    // the filter never reads.
    ShowText("@ACFILTERFEHLER");
    return 1;
  }
  const std::string filter_path = app.VmDir + filter + ".TXT";
  if (!vm::Files().Exists(filter_path)) {
    const vm::Status created = vm::Files().ReplaceAll(filter_path, "");
    if (!created.ok()) {
      ShowMessage(created.message());
      return 1;
    }
  }
  if (!ReadAcHeader(app.Flags.AcFile)) {
    ShowText("@ACFEHLER");
    return 1;
  }
  SetEditorTarget(filter_path + "|Filter|");
  if (!Openers().filter_editor) {
    ShowNotAvailable("Der Filter-Editor");
    return 0;
  }
  Openers().filter_editor();
  ui::App().Run();
  return 0;
}

int AppointmentMode(VMCMain& main) {
  main.PointEditorAt(App().VmDir + "TERMIN.TXT", "TERMIN.TXT");
  main.UnloadForm();
  if (!Openers().side_editor) {
    ShowNotAvailable("Der Texteditor");
    return 0;
  }
  Openers().side_editor(true);
  ui::App().Run();
  return 0;
}

}  // namespace

Environment HostEnvironment() {
  Environment env;
  env.vm = Getenv("VM");
  env.xp = Getenv("XP");
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  env.current_dir = cwd ? cwd.get() : ".";
  return env;
}

std::string DirectoryFrom(const std::optional<std::string>& value, const std::string& current_dir) {
  const std::string dir = value && !value->empty() ? vm::ToHostPath(*value) : current_dir;
  return vm::WithTrailingSeparator(dir);
}

std::optional<std::string> RefusedNameMessage(std::string_view command_line,
                                              const Environment& env) {
  const CommandLine cmd = ParseCommandLine(command_line);
  const ConfigName name = CutConfigName(cmd.Line);
  if (cmd.Stat || cmd.Shuff || !name.refused) return std::nullopt;
  return DirectoryFrom(env.vm, env.current_dir) + name.rest + ".VMC?\xA8!!\n\n";
}

int RunVmconf(std::string_view command_line, const Environment& env) {
  AppState& app = App();
  app.Flags = ParseCommandLine(command_line);
  app.XpDir = DirectoryFrom(env.xp, env.current_dir);
  app.VmDir = DirectoryFrom(env.vm, env.current_dir);
  LoadLanguageFile();
  ReadColours();
  ApplyGlobalSettings();

  VMCMain main;
  if (app.LanguageFile) {
    main.ApplyCaptions(app.LanguageFile->CaptionPass(kMainCaptionKeys, kMainCaptionCount));
  }

  if (app.Flags.Stat) {
    main.UnloadForm();
    if (!Openers().statistics) {
      ShowNotAvailable("Die Statistik");
      return 0;
    }
    Openers().statistics(app.Flags.Stats ? app.Flags.StatsFile : std::string());
    ui::App().Run();
    return 0;
  }
  if (app.Flags.Shuff) {
    if (Openers().shuffler) Openers().shuffler();
    else ShowNotAvailable("Der Shuffler");
    main.UnloadForm();
    return 0;
  }

  const ConfigName name = CutConfigName(app.Flags.Line);
  if (name.refused) {
    // A drive letter or any other ":" cannot name a file in VmDir. The
    // program (main) prints this before it takes over the terminal.
    vm::PrintConsole(*RefusedNameMessage(command_line, env), stderr);
    return 1;
  }
  if (ChooseMode(app.Flags, name) == StartMode::kUsage) {
    ShowUsage();
    return 0;
  }
  if (!LoadOptionFile(main, name.name)) return 1;
  main.BKonfdatei.SetCaption(main.BKonfdatei.Caption() + " " + app.ConfigPath);
  main.ApplyColours();

  if (app.Flags.Ac) return ThreadRuleMode(main);
  if (app.Flags.Te) return AppointmentMode(main);

  if (!app.Flags.KH) ShowText("@ALLGINFO");
  app.Modified = false;
  main.Show();
  ui::App().Run();
  return 0;
}

}  // namespace vmconf
