#pragma once
// Everything one vmconf run keeps between its windows, in one place: the
// settings that start-up reads (directories, option file, colours, switches,
// language file), the editor target, the window openers, the close requests
// of open editors, the handlers behind the message services (services.h),
// the main window and the windows that stay open beside it. Start-up fills it once; it lives
// until the program ends.
//
//   #include "vmconf/core/run.h"
//   const std::string path = vmconf::Settings().VmDir + "TERMIN.TXT";
//   if (!vmconf::Settings().Flags.KB) vmconf::ShowText("@DATEISAVED");
//
// A test starts a fresh run with a vmconf::ScopedRun: every field, opener,
// handler and window of the run before it is put back when it goes out of
// scope, and the windows it opened are destroyed with it.

#include <any>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "vmconf/core/colours.h"
#include "vmconf/core/command_line.h"
#include "vmconf/core/language.h"
#include "vmconf/ui/form.h"

namespace vmconf {

class VMCMain;

// The answers of the save prompt.
enum class SaveAnswer {
  kSave,     // save, then go on
  kDiscard,  // go on without saving
  kCancel,   // stay in the window
};

// Replacements for the windows behind ShowText, AskSave and
// ShowNotAvailable; an empty function means the real window.
struct ServiceHandlers {
  std::function<void(const std::string& key)> show_text;
  std::function<SaveAnswer()> ask_save;
  std::function<void(const std::string& notice)> show_notice;  // every Notice::Text
};

// The header fields of the message that "/AC:" names (thread-rule mode).
struct AcHeaderFields {
  std::string Emp;
  std::string Bet;
  std::string Abs;
  std::string Mid;
};

// --- the windows of the feature folders ---
// The windows that start-up and the main window open, but that live in the
// feature folders (rules, stats, edit, shuffler). vmconf/main.cpp fills these
// in; core never includes a feature header, so dependencies point one way.
// An empty function means that window is not available: the caller then shows
// a short notice instead.
struct WindowOpeners {
  // Statistics dialog, modeless. options_file: empty for the interactive
  // dialog; the file named behind "/STATS:" for the unattended run. Returns
  // the exit code the program ends with after the unattended run (0, 1 or
  // 2); 0 for the dialog.
  std::function<int(const std::string& options_file)> statistics;
  // The Shuffler's box choice, modal; returns when it has been closed.
  std::function<void()> shuffler;
  // Side-file editor on the main window's editor target (a path without
  // "|"), modeless. appointment_mode: started with "/TE".
  std::function<void(bool appointment_mode)> side_editor;
  // Filter-file editor on the editor target ("path|mode word"), modeless.
  std::function<void()> filter_editor;
  // The same editor in thread-rule mode ("/AC:"), for the message whose
  // header start-up has read: the thread dialog first, its rule then goes
  // into the filter file.
  std::function<void(const AcHeaderFields& message)> thread_rule_editor;
};

// Close requests of the editor windows that are open beside the main window
// (side-file and filter-file editor). An editor registers its request while
// it is loaded; the main window asks every one before it ends the program, so
// that no unsaved edit goes without the save prompt.
//
// A request runs the window's own end button: true when the window closed
// (nothing changed, saved, or its changes dropped by the user), false when it
// stays open (the user cancelled the prompt, or saving failed).
using CloseRequest = std::function<bool()>;

// What start-up reads once and the windows only read (through Settings()).
struct RunSettings {
  // The filter's directory and CrossPoint's directory, each ending with "/".
  // Every file of the filter (option, filter and side files, VMCONF.LNG) lies
  // in VmDir; CrossPoint's files lie in XpDir.
  std::string VmDir;
  std::string XpDir;
  // Full path of the option file that the main window edits.
  std::string ConfigPath;
  // Colours read from XPOINT.COL (defaults when it is missing), "/BT" applied.
  ColourSet Colours;
  // The switches of the command line ("/KB", "/3D", "/BT", "/KH", ...).
  CommandLine Flags;
  // VMCONF.LNG as read at start-up; null when there is none. Use LookupText
  // (services.h) rather than this directly.
  std::shared_ptr<const Language> LanguageFile;
  // The file LanguageFile was read from: VmDir's VMCONF.LNG or the
  // installed one; empty when there is none.
  std::string LanguagePath;
};

struct RunContext : RunSettings {
  // --- the state of the run beside its settings ---
  // What ConfigPath was when start-up read it (a default stamp: it did not
  // exist). The main window's save replaces the file only while it is still
  // that file, and takes the stamp of what it wrote.
  vm::FileStamp ConfigStamp;
  // Set when a window closed with changes that a conflict had kept from
  // being saved (another program changed the file or held its lock): the run
  // then ends with status 1, so a caller sees that nothing was written.
  bool UnsavedAfterConflict = false;
  // The main window's unsaved-changes flag.
  bool Modified = false;

  // --- what connects the windows ---
  // See EditorTarget() below; the listener hears every change.
  std::string EditorTag;
  std::function<void(const std::string&)> EditorTagListener;
  // The windows of the feature folders.
  WindowOpeners Openers;
  // The close requests of the editors open beside the main window, in the
  // order they registered.
  struct RegisteredCloseRequest {
    const ui::Form* window;
    CloseRequest request;
  };
  std::vector<RegisteredCloseRequest> CloseRequests;
  // Replacements for the windows behind the message services (services.h).
  ServiceHandlers Services;
  // The main window while it exists (it lives on start-up's stack and
  // registers itself); null otherwise.
  VMCMain* MainWindow = nullptr;

  // The one window of type Window that stays open beside the main window
  // (an editor, the statistics dialog, the board picker): made at its first
  // use, kept until CloseWindows or the end of the run, so that the window
  // layer may still refer to it while the last events run.
  template <class Window>
  Window& Modeless() {
    for (const auto& window : modeless_) {
      if (auto* found = dynamic_cast<Window*>(window.get())) return *found;
    }
    auto made = std::make_unique<Window>();
    Window& window = *made;
    modeless_.push_back(std::move(made));
    return window;
  }
  // The window of type Window when it has been made, else null.
  template <class Window>
  Window* FindModeless() const {
    for (const auto& window : modeless_) {
      if (auto* found = dynamic_cast<Window*>(window.get())) return found;
    }
    return nullptr;
  }
  // A new window of type Window in place of the one made before (if any),
  // for a window that must start from its built-in state at every opening.
  template <class Window>
  Window& RemakeModeless() {
    std::erase_if(modeless_, [](const std::unique_ptr<ui::Form>& window) {
      return dynamic_cast<Window*>(window.get()) != nullptr;
    });
    return Modeless<Window>();
  }
  // Destroys the windows made by Modeless, newest first (at the end of the
  // run, while the window layer still runs).
  void CloseWindows();

  // What a feature keeps for the whole run beside its windows (the shade of
  // the statistics dialog's next bar, say), in a type of the feature's own:
  // made from State{} at its first use, kept until the run ends.
  template <class State>
  State& FeatureState() {
    for (std::any& state : feature_states_) {
      if (auto* found = std::any_cast<State>(&state)) return *found;
    }
    return std::any_cast<State&>(feature_states_.emplace_back(State{}));
  }

 private:
  std::vector<std::unique_ptr<ui::Form>> modeless_;
  std::deque<std::any> feature_states_;  // a deque: references stay valid as it grows
};

// The context of this run.
RunContext& ThisRun();
// Its settings, for the windows, which only read them.
inline const RunSettings& Settings() { return ThisRun(); }

// Starts a fresh run context for the lifetime of the object (tests): the
// previous one is put back when it goes out of scope, after the windows of
// the fresh one are destroyed.
class ScopedRun {
 public:
  // services: the handlers behind the message services in the fresh run
  // (none: the real windows).
  explicit ScopedRun(ServiceHandlers services = {});
  ~ScopedRun();
  ScopedRun(const ScopedRun&) = delete;
  ScopedRun& operator=(const ScopedRun&) = delete;

 private:
  RunContext* previous_;
  std::unique_ptr<RunContext> run_;
};

// The editor target: the tag of the main window's BEditor button. A path,
// optionally followed by "|" and a mode word ("...|Filter", "...|FilterEd",
// "...|Filter|" in thread-rule mode); "ACTIVE" while an editor is open.
// An editor window sets "ACTIVE" when it opens and puts the previous value
// back when it closes:
//   const std::string previous = vmconf::EditorTarget();
//   vmconf::SetEditorTarget(vmconf::kEditorActive);
//   ...  on close: vmconf::SetEditorTarget(previous);
inline constexpr const char* kEditorActive = "ACTIVE";
const std::string& EditorTarget();
void SetEditorTarget(const std::string& target);
// The main window listens to changes of the target (to keep its button in
// step); an empty function removes the listener.
void SetEditorTargetListener(std::function<void(const std::string&)> listener);

// The one set of openers of this program run.
WindowOpeners& Openers();

// Registers the close request of `window`, replacing an earlier one of it.
void AddCloseRequest(const ui::Form* window, CloseRequest request);
// Removes it (when the window unloads or goes away); unknown windows are
// ignored.
void RemoveCloseRequest(const ui::Form* window);
// Asks the registered windows to close, in the order they registered, and
// stops at the first one that stays open: false then. True when every one
// closed, or none is registered.
bool CloseOpenEditors();

}  // namespace vmconf
