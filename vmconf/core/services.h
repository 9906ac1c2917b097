#pragma once
// The shared services of vmconf that every window calls: texts from the
// language file, the help window for messages and F1 help, the save prompt,
// and a file copy. PadRight and PadZero are vm::PadRight / vm::PadZero of
// common/text.h.
//
//   vmconf::ShowText("@DATEISAVED");           // modal help window
//   const vmconf::LangText t = vmconf::LookupText("@SPEICHERN");
//   switch (vmconf::AskSave()) {
//     case vmconf::SaveAnswer::kSave: Save(); break;
//     case vmconf::SaveAnswer::kCancel: return;
//     case vmconf::SaveAnswer::kDiscard: break;
//   }
//
// Tests that must not open windows (and the unattended statistics run) put
// their own handlers in place with ScopedServiceHandlers; e.g. a test
// collects every key that ShowText was given and answers AskSave with
// SaveAnswer::kDiscard.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/status.h"
#include "vmconf/core/language.h"
#include "vmconf/core/run.h"

namespace vmconf {

// The text under `key` in VMCONF.LNG. Without a language file:
// VmDir + "VMCONF.LNG not found." (its length wide, 1 line), so that every
// message says where the file was looked for. A missing key: "Helpfile
// corrupt".
LangText LookupText(std::string_view key);

// A short text a window shows in place of a built-in one (a word of the key
// line, a title, a question): the text under `key` when the language file
// has it, else `built_in` (code page 437), so that an older language file
// without the key still gives a readable text.
std::string TextOr(std::string_view key, std::string_view built_in);

// Shows the help window "Hilfe" with the text of `key`, modally; returns
// when the window has been closed.
void ShowText(std::string_view key);

// Shows the save prompt "Save" modally and returns the answer.
SaveAnswer AskSave();

// What a window tells the user: either a language key, whose text the help
// window shows, or a ready German text (code page 437) that does not come
// from the language file, e.g. the reason a file could not be written, in a
// message box with a title. The two never share one string.
struct Notice {
  enum class Kind { kLanguageKey, kText };
  Kind kind = Kind::kText;
  std::string text;
  std::string title = "VMConf";

  static Notice Key(std::string key) { return {Kind::kLanguageKey, std::move(key), {}}; }
  static Notice Text(std::string text, std::string title = "VMConf") {
    return {Kind::kText, std::move(text), std::move(title)};
  }
};

// Shows a notice: a key as ShowText does, a text in its message box (to the
// show_notice handler when one is in place).
void Show(const Notice& notice);

// Show(Notice::Text(text)).
void ShowMessage(std::string_view text);

// A short German notice that a window is not part of this version
// ("<what> ist in dieser Version noch nicht verfügbar."), in a message box.
void ShowNotAvailable(std::string_view what);

// Reads the colour set from Settings().XpDir + "XPOINT.COL" into Settings().Colours
// ("/BT" of Settings().Flags applied); without the file the default colours.
void ReadColours();

// Copies source to target byte for byte in blocks of 4096 bytes. The target
// is replaced atomically: when the copy fails, an existing target stays as
// it was (and a missing source leaves it alone too).
vm::Status CopyFile(std::string_view source, std::string_view target);

// Reads a file that a window edits and saves back: *data gets its bytes
// (at most limit), *stamp what the file was (a default stamp when it does
// not exist; then *data is empty and the status ok). The stamp is taken
// before the bytes are read, so a change made during the read makes the
// later save refuse too rather than slip through.
vm::Status ReadForEditing(std::string_view path, std::string* data, vm::FileStamp* stamp,
                          std::uint64_t limit);

// The text a window shows after a save of path that came back with a
// conflict (status.conflict()): the status's message and what the user can
// do next. When the file changed since *stamp, *stamp becomes what the file
// is now, so that the next save replaces it deliberately with the window's
// version; when another program of the suite only holds the file's lock,
// *stamp stays and a later save simply tries again. reopen tells how to see
// the other program's version instead (code page 437).
std::string SaveConflictText(const vm::Status& status, std::string_view path,
                             vm::FileStamp* stamp, std::string_view reopen);

// What reopen says for an editor window and for the main window.
std::string ReopenEditorHint();
std::string ReopenProgramHint();

// How a window's save of the file it edits ended.
enum class SaveOutcome { kSaved, kConflict, kFailed };

// Saves bytes as path for a window that edits the file: replaced atomically
// and only while it is still what *stamp says. Saved: *stamp becomes what
// was written (when that cannot be taken it stays, so that the next save
// reports a conflict rather than overwrite blindly) and "@DATEISAVED"
// is shown unless "/KB". Refused because another program changed the file
// or holds its lock: the text of SaveConflictText with reopen. Failed
// otherwise: the reason. Nothing is written in either case.
SaveOutcome SaveEditedFile(std::string_view path, std::string_view bytes, vm::FileStamp* stamp,
                           std::string_view reopen);

// Puts handlers in place for its lifetime and restores the previous ones.
class ScopedServiceHandlers {
 public:
  explicit ScopedServiceHandlers(ServiceHandlers handlers);
  ~ScopedServiceHandlers();
  ScopedServiceHandlers(const ScopedServiceHandlers&) = delete;
  ScopedServiceHandlers& operator=(const ScopedServiceHandlers&) = delete;

 private:
  ServiceHandlers saved_;
};

// A ready-made recorder for tests: every key shown, every notice, and the
// answer AskSave gives (default kDiscard).
struct RecordedServices {
  std::vector<std::string> shown;
  std::vector<std::string> notices;
  SaveAnswer ask_save_answer = SaveAnswer::kDiscard;
  int ask_save_calls = 0;
  ServiceHandlers Handlers();
};

}  // namespace vmconf
