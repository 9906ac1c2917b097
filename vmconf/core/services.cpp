#include "vmconf/core/services.h"

#include <cerrno>
#include <utility>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/run.h"
#include "vmconf/core/hilfe.h"
#include "vmconf/core/save.h"

namespace vmconf {

using namespace vm::literals;

namespace {

ServiceHandlers& Handlers() { return ThisRun().Services; }

}  // namespace

LangText LookupText(std::string_view key) {
  const RunSettings& run = Settings();
  if (!run.LanguageFile) {
    LangText missing;
    missing.text = vm::PathText(run.VmDir) + "VMCONF.LNG not found.";
    missing.width = static_cast<int>(missing.text.size());
    missing.lines = 1;
    return missing;
  }
  return run.LanguageFile->Lookup(key);
}

std::string TextOr(std::string_view key, std::string_view built_in) {
  const RunContext& run = ThisRun();
  if (!run.LanguageFile) return std::string(built_in);
  std::string text = run.LanguageFile->Lookup(key).text;
  return text == kHelpfileCorrupt ? std::string(built_in) : text;
}

void ShowText(std::string_view key) {
  if (Handlers().show_text) {
    Handlers().show_text(std::string(key));
    return;
  }
  ShowHilfe(key);
}

SaveAnswer AskSave() {
  if (Handlers().ask_save) return Handlers().ask_save();
  return ShowSavePrompt();
}

void Show(const Notice& notice) {
  if (notice.kind == Notice::Kind::kLanguageKey) {
    ShowText(notice.text);
  } else if (Handlers().show_notice) {
    // The handler gets the text alone; the title reaches only the real message box.
    Handlers().show_notice(notice.text);
  } else {
    ShowNotice(notice.text, notice.title);
  }
}

void ShowMessage(std::string_view text) { Show(Notice::Text(std::string(text))); }

void ShowNotAvailable(std::string_view what) {
  ShowMessage(std::string(what) + " ist in dieser Version noch nicht verfügbar."_cp437);
}

void ReadColours() {
  RunContext& run = ThisRun();
  const std::string path = run.XpDir + "XPOINT.COL";
  std::string contents;
  // A file that exists but cannot be read also ends in the default colours, without a message.
  if (vm::Files().Exists(path) && vm::Files().ReadAll(path, &contents).ok()) {
    const std::string_view view = contents;
    run.Colours = MakeColourSet(&view, run.Flags.BT);
  } else {
    run.Colours = MakeColourSet(nullptr, run.Flags.BT);
  }
}

vm::Status CopyFile(std::string_view source, std::string_view target) {
  // Without a source the target is left alone, not deleted first.
  if (!vm::Files().Exists(source)) {
    return vm::Status::Error(vm::FileError("gelesen", source, ENOENT), ENOENT);
  }
  return vm::Files().Copy(source, target, 4096);
}

vm::Status ReadForEditing(std::string_view path, std::string* data, vm::FileStamp* stamp,
                          std::uint64_t limit) {
  // Cleared first, so that a failed stamp or a missing file leaves no earlier bytes in *data.
  data->clear();
  if (vm::Status s = vm::Files().Stamp(path, stamp); !s.ok()) return s;
  // Returning here keeps a file that does not exist yet from being treated as a read error.
  if (!stamp->exists()) return {};
  return vm::Files().ReadAll(path, data, limit);
}

std::string SaveConflictText(const vm::Status& status, std::string_view path,
                             vm::FileStamp* stamp, std::string_view reopen) {
  vm::FileStamp now;
  std::string text = status.message() + "\r\r";
  // When the new stamp cannot be taken, the text falls back to the advice to try later and *stamp
  // stays as it was.
  if (vm::Files().Stamp(path, &now).ok() && !(now == *stamp)) {
    *stamp = now;
    text += "Ihre Änderungen stehen weiter im Fenster. Wer jetzt noch einmal "
            "speichert, überschreibt die Datei mit dieser Fassung; "_cp437;
    // The sentence above breaks off after a semicolon and reopen completes it, so reopen has to
    // begin in lower case.
    text.append(reopen);
  } else {
    text += "Ihre Änderungen stehen weiter im Fenster; speichern Sie später noch "
            "einmal."_cp437;
  }
  return text;
}

std::string ReopenEditorHint() {
  return "die Fassung des anderen Programms zeigt das Fenster, wenn Sie es ohne "
         "Speichern schließen und neu öffnen."_cp437;
}

std::string ReopenProgramHint() {
  return "die Fassung des anderen Programms zeigt VMCONF, wenn Sie es ohne "
         "Speichern beenden und neu starten."_cp437;
}

SaveOutcome SaveEditedFile(std::string_view path, std::string_view bytes, vm::FileStamp* stamp,
                           std::string_view reopen) {
  vm::FileStamp written;
  if (const vm::Status s = vm::Files().ReplaceAll(path, bytes, stamp, &written); !s.ok()) {
    if (!s.conflict()) {
      ShowMessage(s.message());
      return SaveOutcome::kFailed;
    }
    ShowMessage(SaveConflictText(s, path, stamp, reopen));
    return SaveOutcome::kConflict;
  }
  // The file as this save wrote it: bytes another program appended in the
  // rename gap were carried into it, and the next save reports them as a
  // change rather than replace them unseen.
  *stamp = written;
  if (!Settings().Flags.KB) ShowText("@DATEISAVED");
  return SaveOutcome::kSaved;
}

// The old handlers are moved out in the initialiser, before the body installs the new ones.
ScopedServiceHandlers::ScopedServiceHandlers(ServiceHandlers handlers)
    : saved_(std::move(Handlers())) {
  Handlers() = std::move(handlers);
}

// Handlers() is looked up anew here, so the run that was current at construction must be current
// again, or the handlers go back into the wrong run.
ScopedServiceHandlers::~ScopedServiceHandlers() { Handlers() = std::move(saved_); }

// The lambdas hold `this`, so the recorder must outlive every use of the handlers and stay at its
// address. The answer is read at each call and can be changed in between.
ServiceHandlers RecordedServices::Handlers() {
  ServiceHandlers h;
  h.show_text = [this](const std::string& key) { shown.push_back(key); };
  h.ask_save = [this] {
    ++ask_save_calls;
    return ask_save_answer;
  };
  h.show_notice = [this](const std::string& notice) { notices.push_back(notice); };
  return h;
}

}  // namespace vmconf
