#include "kurbix/run.h"

#include <cerrno>
#include <memory>

#include "common/cp437.h"
#include "common/files.h"
#include "common/program_info.h"
#include "common/text.h"
#include "common/zconnect.h"
#include "kurbix/command_line.h"
#include "kurbix/installation.h"
#include "kurbix/message.h"
#include "kurbix/output_file.h"
#include "kurbix/status_log.h"

using namespace vm::literals;

namespace kurbix {
namespace {

// The reason behind a failed file operation, for a message: from the
// status's reason code, never cut out of its text.
std::string Reason(const vm::Status& s) { return vm::ReasonText(s); }

// What is wrong with an input that could not be opened: missing, no
// regular file (a FIFO, a device), or the system's reason.
std::string InputProblem(const std::string& name, const vm::Status& s) {
  if (s.reason() == vm::Reason::kSystem && (s.error_number() == ENOENT || s.error_number() == ENOTDIR)) {
    return "Eingabedatei " + name + " nicht gefunden !";
  }
  if (!vm::KindText(s.reason()).empty()) return "Eingabedatei " + name + " " + vm::KindText(s.reason()) + " !";
  return "Eingabedatei " + name + " nicht lesbar (" + Reason(s) + ") !";
}

// A path as the screen names it: spelt as it is on the disk (the parts
// that do not exist as they stand), its UTF-8 characters in code page 437.
std::string OnDisk(const std::string& path) {
  return path.empty() ? path : vm::FromCommandLine(vm::Files().Resolve(path));
}

class Runner {
 public:
  Runner(const std::vector<std::string>& args, Host& host) : args_(args), host_(host) {}

  int Go();

 private:
  void Print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) host_.PrintLine(line);
  }
  // The one way a run ends: the diagnostics when Scroll Lock is on, then
  // the exit code.
  int End(int code);
  // The error step: the message with a bell on the screen and as an entry
  // in the status mail and the log; then the end.
  int Fail(const std::string& message, int code);
  void WriteEntries(const std::string& log_text);
  // The output's name: KRBX0000 to append to, else the first free one of
  // the output directory (read once; names_ gives the next ones).
  bool ChooseName();
  // The rest of the run once the command line is read: the filter's files,
  // the original message, the output's name; then the output.
  int PlanOutput();
  // What the output's text is read from: the mail, the ZCONNECT buffer or
  // -i's file, the header file when its lines are copied, and where the
  // text starts (behind a Usenet header with -nh).
  struct Input {
    std::unique_ptr<vm::File> text;
    std::unique_ptr<vm::File> header;
    std::string path, name;
    std::uint64_t text_start = 0, size = 0;
  };
  // Opens the input; false when that failed, the run then ended with the
  // exit code in *ended.
  bool OpenInput(bool copy_buffer, bool copy_header, Input* in, int* ended);
  // Opens the output in the mode the plan asks for (*mode): a new file, one
  // to append to, or a device; false when that failed, the run then ended
  // with the exit code in *ended.
  bool OpenOutput(OutputFile& output, OutputFile::Mode* mode, int* ended);
  // The end of a run whose input could not be read.
  int ReadFailed(const std::string& name, const vm::Status& status);
  int WriteOutput();
  // The message for an output that could not be opened.
  // existed: an output to append to was there before.
  static std::string OutputProblem(const std::string& output_path, bool existed, const vm::Status& s);

  const std::vector<std::string>& args_;
  Host& host_;
  CommandLine command_;
  Installation installation_;
  FilterFiles files_;
  OriginalMessage original_;
  OutputPlan plan_;
  std::string status_file_;
  std::string log_file_;
  std::string used_files_;
  OutputNames names_;
};

bool Runner::ChooseName() {
  const Settings& s = command_.settings;
  const std::string extension = OutputExtension(s.kind);
  if (s.append) {
    plan_.output_name = "KRBX0000" + extension;
    return true;
  }
  names_.Read(s.output_dir, extension);
  return names_.Next(&plan_.output_name);
}

int Runner::End(int code) {
  if (host_.ScrollLock()) {
    host_.PrintLine("");
    host_.PrintLine("XP-Env.:      " + OnDisk(installation_.xp_dir));
    if (!installation_.inbound_dir.empty()) {
      host_.PrintLine("Files-Pfad:   " + installation_.inbound_dir);
    }
    host_.PrintLine("Status-Datei: " + OnDisk(status_file_));
    host_.PrintLine("LOG-Datei:    " + OnDisk(log_file_));
    host_.PrintLine("Parameter:    " + vm::FromCommandLine(vm::Trim(command_.command_text)));
    host_.PrintLine("Used Files:   " + vm::FromCommandLine(used_files_));
    host_.PrintLine("Errorlevel:   " + std::to_string(code));
    host_.PrintLine("");
    host_.WaitForKey(10);
  }
  host_.Flush();
  return code;
}

void Runner::WriteEntries(const std::string& log_text) {
  const std::tm now = host_.Now();
  // A failed entry leaves the file as it was; the user is told, the exit
  // code still tells about the output.
  if (!status_file_.empty() &&
      !WriteEntry(status_file_, EntryKind::kStatusMail, now, log_text, original_)) {
    host_.PrintError("Status-Mail " + OnDisk(status_file_) + " nicht geschrieben !", true);
  }
  if (!log_file_.empty() && !WriteEntry(log_file_, EntryKind::kLog, now, log_text, original_)) {
    host_.PrintError("Eintrag in " + OnDisk(log_file_) + " nicht geschrieben !", true);
  }
}

int Runner::Fail(const std::string& message, int code) {
  host_.PrintError("");
  host_.PrintError(message, /*bell=*/true);
  WriteEntries("Fehler!: " + message);
  return End(code);
}

int Runner::Go() {
  switch (vm::FindInfoSwitch(args_)) {
    case vm::InfoSwitch::kHelp:
      Print(HelpLines());
      host_.Flush();
      return kExitWritten;
    case vm::InfoSwitch::kVersion: {
      std::string version = vm::VersionText("kurbix");
      version.pop_back();  // the line end is PrintLine's
      host_.PrintLine(version);
      host_.Flush();
      return kExitWritten;
    }
    case vm::InfoSwitch::kNone:
      break;
  }
  Print(BannerLines());
  const EnvironmentReader env = [this](const char* name) { return host_.Environment(name); };
  installation_ = FindInstallation(env);
  command_ = ReadCommandLine(args_);
  if (command_.show_usage) {
    Print(UsageLines());
    return End(kExitUsage);
  }
  Settings& s = command_.settings;
  // The texts go into header lines: none of them may end one or add one.
  s.subject = vm::SingleLineValue(vm::FromCommandLine(s.subject));
  s.recipient = vm::SingleLineValue(vm::FromCommandLine(s.recipient));
  s.server = vm::SingleLineValue(vm::FromCommandLine(s.server));
  if (s.status_mail) status_file_ = installation_.autoexec_dir + "KRBXSTAT.MSG";
  if (s.log_entry) log_file_ = installation_.log_dir + "KURBIX.LOG";
  // Filters pass command lines of their users: a word that is no switch is
  // told about, and the run goes on (refusing it would lose the mail).
  for (const std::string& word : command_.unknown_switches) {
    const std::string warning =
        "Unbekannter Schalter " + vm::SingleLineValue(vm::FromCommandLine(word)) + " wird ignoriert !";
    host_.PrintError(warning);
    if (!log_file_.empty() && !WriteEntry(log_file_, EntryKind::kLog, host_.Now(), warning, original_)) {
      host_.PrintError("Eintrag in " + OnDisk(log_file_) + " nicht geschrieben !", true);
    }
  }
  if (!command_.unclosed_quote.empty()) {
    return Fail("Anfuehrungszeichen hinter " + vm::FromCommandLine(command_.unclosed_quote) +
                    " nicht geschlossen, keine Datei angelegt !",
                kExitCommandLine);
  }

  return PlanOutput();
}

int Runner::PlanOutput() {
  Settings& s = command_.settings;
  files_ = FindFilterFiles(s.filter, installation_.xp_dir);
  if (s.input_file.empty()) {
    const std::string& header = files_.header.name;
    const std::string& mail = files_.mail.name;
    if (!files_.header.exists && !files_.mail.exists) {
      return Fail("Dateien " + header + " und " + mail + " nicht vorhanden !", kExitNoFiles);
    }
    if (!files_.header.exists) return Fail("Datei " + header + " nicht vorhanden !", kExitNoHeader);
    if (!files_.mail.exists) return Fail("Datei " + mail + " nicht vorhanden !", kExitNoMail);
  }

  if (files_.header.exists) {
    vm::Status read;
    original_ = ReadOriginalMessage(files_.header.path, s.file_attach, &read);
    if (!read.ok()) {
      // A message without its subject and sender must not go out as if
      // it had none.
      original_ = OriginalMessage();
      return Fail("Eingabedatei " + files_.header.name + " nicht lesbar (" + Reason(read) + ") !",
                  kExitInput);
    }
    if (AttachedFileName(original_.subject).empty()) original_.attach = false;
  }
  if (s.subject == "@BET") s.subject = original_.subject.empty() ? "No Subject" : original_.subject;
  if (s.recipient == "@EMP") s.recipient = original_.recipient;

  plan_.settings = s;
  plan_.filter_name = s.filter == Filter::kSievlet ? "Sievlet" : "Velmoranthicus";
  plan_.inbound_dir = installation_.inbound_dir;
  plan_.input_display = vm::SingleLineValue(vm::FromCommandLine(s.input_file));
  plan_.output_dir = s.output_dir;
  if (!ChooseName()) {
    return Fail("Alle Namen KRBX0000 bis KRBX9999 sind belegt, Datei nicht angelegt !"_cp437,
                kExitOutput);
  }
  const std::string device = DeviceOfDirectory(s.output_dir);
  if (!device.empty()) {
    plan_.output_name = device;
    plan_.output_dir.clear();
  }
  Print(SummaryLines(plan_));
  return WriteOutput();
}

int Runner::ReadFailed(const std::string& name, const vm::Status& status) {
  return Fail("Eingabedatei " + name + " nicht lesbar (" + Reason(status) + ") !", kExitInput);
}

bool Runner::OpenInput(bool copy_buffer, bool copy_header, Input* in, int* ended) {
  const Settings& s = plan_.settings;
  vm::FileSystem& fs = vm::Files();
  in->path = s.input_file;
  in->name = plan_.input_display;
  if (copy_buffer) {
    in->path = files_.buffer.path;
    in->name = files_.buffer.name;
  } else if (in->path.empty()) {
    in->path = files_.mail.path;
    in->name = files_.mail.name;
  }
  if (vm::Status opened = fs.Open(in->path, vm::OpenMode::kRead, &in->text); !opened.ok()) {
    *ended = Fail(InputProblem(in->name, opened), kExitInput);
    return false;
  }
  if (copy_header) {
    if (vm::Status opened = fs.Open(files_.header.path, vm::OpenMode::kRead, &in->header); !opened.ok()) {
      *ended = Fail(InputProblem(files_.header.name, opened), kExitInput);
      return false;
    }
  }
  vm::Status st = in->text->Size(&in->size);
  // Only -nh moves in the input (which may then be no regular file).
  if (st.ok() && !copy_buffer && s.skip_usenet_header) {
    st = FindTextStart(*in->text, true, &in->text_start);
    if (st.ok()) st = in->text->Seek(in->text_start);
  }
  if (!st.ok()) {
    *ended = ReadFailed(in->name, st);
    return false;
  }
  return true;
}

std::string Runner::OutputProblem(const std::string& output_path, bool existed, const vm::Status& s) {
  // A link under the name of a file to append to is refused, never followed.
  if (s.reason() == vm::Reason::kLink) return s.message();
  if (s.reason() == vm::Reason::kSystem && (s.error_number() == ENOENT || s.error_number() == ENOTDIR)) {
    return "Ausgabeverzeichnis nicht gefunden, Datei nicht angelegt !";
  }
  const std::string what = existed ? "Datei unveraendert !" : "Datei nicht angelegt !";
  if (s.reason() == vm::Reason::kLocked) {
    return "Ausgabedatei " + OnDisk(output_path) + " wird gerade von einem anderen Programm bearbeitet, " +
           what;
  }
  return "Ausgabedatei " + OnDisk(output_path) + " nicht beschreibbar (" + Reason(s) + "), " + what;
}

bool Runner::OpenOutput(OutputFile& output, OutputFile::Mode* mode, int* ended) {
  const Settings& s = plan_.settings;
  const std::string output_path = plan_.output_dir + plan_.output_name;
  *mode = OutputFile::Mode::kNew;
  if (!vm::DevicePath(plan_.output_name).empty() && plan_.output_dir.empty()) {
    *mode = OutputFile::Mode::kDevice;
    host_.Flush();
  } else if (s.append) {
    // Also when it is missing: runs beside this one may make it meanwhile.
    *mode = OutputFile::Mode::kAppendExisting;
  }
  const bool existed = *mode == OutputFile::Mode::kAppendExisting && vm::Files().Exists(output_path);
  if (vm::Status opened = output.Open(output_path, *mode); !opened.ok()) {
    *ended = Fail(OutputProblem(output_path, existed, opened), kExitOutput);
    return false;
  }
  if (*mode == OutputFile::Mode::kAppendExisting && s.kind == OutputKind::kZconnect && !output.created()) {
    // Nothing goes behind a message that is not whole: its LEN: would
    // swallow the new one.
    if (vm::Status whole = output.CheckWholeBuffer(); !whole.ok()) {
      output.RollBack();
      *ended = Fail(whole.reason() == vm::Reason::kOther
                        ? whole.message()
                        : "Ausgabedatei " + OnDisk(output_path) + " nicht lesbar (" + Reason(whole) +
                              "), Datei unveraendert !",
                    kExitOutput);
      return false;
    }
  }
  return true;
}

int Runner::WriteOutput() {
  const Settings& s = plan_.settings;
  const bool copy_buffer =
      s.kind == OutputKind::kZconnect && files_.buffer.exists && !s.override_header;
  const bool copy_header = s.kind == OutputKind::kZconnect && !copy_buffer && files_.header.exists;

  // The input is opened before the output, so that a missing input leaves
  // no output with a head but no text for CrossPoint to send.
  Input in;
  if (int ended = 0; !OpenInput(copy_buffer, copy_header, &in, &ended)) return ended;
  const std::string& input_path = in.path;
  const std::string& input_name = in.name;
  vm::Status st;

  OutputFile output;
  OutputFile::Mode mode = OutputFile::Mode::kNew;
  if (int ended = 0; !OpenOutput(output, &mode, &ended)) return ended;

  vm::BufferedSink out(output, 64 * 1024, output.start());
  std::string reading = input_name;
  if (s.kind == OutputKind::kMsg) {
    st = out.Write(MsgHead(plan_, original_));
  } else if (copy_header) {
    reading = files_.header.name;
    st = CopyZconnectHeader(*in.header, out, in.size - in.text_start);
  }
  if (st.ok()) {
    reading = input_name;
    st = CopyRest(*in.text, out, output.start() + out.written());
  }
  if (st.ok()) st = out.Flush();
  if (st.ok()) st = output.Finish();
  // Another run took the name while this one was writing: the next free one.
  while (!st.ok() && output.taken() && !s.append) {
    if (!names_.Next(&plan_.output_name)) break;
    st = output.Finish(plan_.output_dir + plan_.output_name);
  }
  if (!st.ok()) {
    const bool output_failed = output.failed();
    output.RollBack();
    if (!output_failed) return ReadFailed(reading, st);
    const std::string what = mode == OutputFile::Mode::kAppendExisting && !output.created()
                                 ? "Datei " + plan_.output_name + " unveraendert !"
                                 : "Datei nicht angelegt !";
    return Fail("Fehler beim Schreiben der Ausgabedatei (" + Reason(st) + "), " + what,
                kExitOutput);
  }

  if (copy_buffer) {
    used_files_ = files_.buffer.path;
  } else if (copy_header) {
    used_files_ = files_.header.path + "+" + input_path;
  } else {
    used_files_ = input_path;
  }
  WriteEntries(LogText(plan_, original_));
  return End(kExitWritten);
}

}  // namespace

int Run(const std::vector<std::string>& args, Host& host) {
  Runner runner(args, host);
  return runner.Go();
}

}  // namespace kurbix
