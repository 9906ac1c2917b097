#pragma once
// The program-wide state of one vmconf run: set up once by start-up, alive
// until the program ends, read (and in a few places written) by every window.
//
//   #include "vmconf/core/app.h"
//   const std::string path = vmconf::App().VmDir + "TERMIN.TXT";
//   if (!vmconf::App().Flags.KB) vmconf::ShowText("@DATEISAVED");
//
// Tests set the fields they need inside a vmconf::ScopedAppState, which puts
// the previous state back when it goes out of scope.

#include <functional>
#include <memory>
#include <string>

#include "common/files.h"
#include "vmconf/core/colours.h"
#include "vmconf/core/command_line.h"
#include "vmconf/core/language.h"

namespace vmconf {

// The header fields of the message that "/AC:" names (thread-rule mode);
// empty unless that mode filled them.
struct AcHeaderFields {
  std::string Emp;
  std::string Bet;
  std::string Abs;
  std::string Mid;
};

struct AppState {
  // The filter's directory and CrossPoint's directory, each ending with "/".
  // Every file of the filter (option, filter and side files, VMCONF.LNG) lies
  // in VmDir; CrossPoint's files lie in XpDir.
  std::string VmDir;
  std::string XpDir;
  // Full path of the option file that the main window edits.
  std::string ConfigPath;
  // What ConfigPath was when start-up read it (a default stamp: it did not
  // exist). The main window's save replaces the file only while it is still
  // that file, and takes the stamp of what it wrote.
  vm::FileStamp ConfigStamp;
  // Set when a window closed with changes that a conflict had kept from
  // being saved (another program changed the file or held its lock): the run
  // then ends with status 1, so a caller sees that nothing was written.
  bool UnsavedAfterConflict = false;
  // The key that the help window shows next; the board picker returns the
  // chosen board in it too.
  std::string HelpKey;
  AcHeaderFields AcHeader;
  // The main window's unsaved-changes flag.
  bool Modified = false;
  // Colours read from XPOINT.COL (defaults when it is missing), "/BT" applied.
  ColourSet Colours;
  // The switches of the command line ("/KB", "/3D", "/BT", "/KH", ...).
  CommandLine Flags;
  // VMCONF.LNG as read at start-up; null when there is none. Use LookupText
  // (services.h) rather than this directly.
  std::shared_ptr<const Language> LanguageFile;
};

// The one state of this run.
AppState& App();

// Replaces the program-wide state for the lifetime of the object (tests).
class ScopedAppState {
 public:
  explicit ScopedAppState(AppState state = {});
  ~ScopedAppState();
  ScopedAppState(const ScopedAppState&) = delete;
  ScopedAppState& operator=(const ScopedAppState&) = delete;

 private:
  AppState saved_;
  std::string saved_target_;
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

}  // namespace vmconf
