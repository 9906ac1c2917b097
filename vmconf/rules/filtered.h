#pragma once
// The filter-file editor Filtered: one filter file as a list of its header,
// comment and rule lines, its standard values in small fields beside it.
// Insert, copy and paste lines, delete, search, edit a line in the rule
// dialog, save (atomically), and queue the creation of the boards that the
// rules name. In thread-rule mode ("/AC:") it first runs the thread dialog
// and inserts the rule it returns into the matching section.
//
// Opened, not modally, on the file named by the editor target (the path up
// to its first "|"):
//
//   vmconf::rules::OpenFilterEditor();   // vmconf::Openers().filter_editor
//
// Keys in the list: Ins inserts a line and edits it (leaving the rule dialog
// without a rule takes the new line out again); Ctrl+Ins (or F5) copies the
// selected line into the line buffer, Shift+Ins (or F6) inserts the buffer
// as a new line (many terminals keep Shift+Ins for their own paste); Del
// deletes the selected line; Enter edits it.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "vmconf/rules/filter_file.h"
#include "vmconf/core/run.h"
#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"

namespace vmconf::rules {

class Ac;
class Eddi2;

class Filtered : public ui::Form {
 public:
  Filtered();
  ~Filtered() override;

  // Reads the file of the editor target and shows the editor, not modal.
  // A file over 32000 bytes ("@DATEIZUGROSS") or one that cannot be read is
  // refused: the editor does not open, and in thread-rule mode the program
  // ends. A missing file opens an empty editor; the first save creates it.
  bool Open();

  bool modified() const { return modified_; }
  const std::string& path() const { return path_; }
  // The line copied last, as it stood in the list (empty: none yet).
  const std::string& line_buffer() const { return line_buffer_; }
  // Option set n (0-9) as the editor holds it.
  const std::string& option_set(int n) const { return sets_.at(n); }
  // The list lines in order.
  std::vector<std::string> Lines() const;

  // Writes the file; false (with the reason shown) when it failed, the file
  // then being as it was. The file is replaced only while it is still what
  // Open read or the last save wrote: when another program changed it
  // meanwhile nothing is written, the message says so, the edits stay, and
  // saving again overwrites the other version deliberately.
  bool Save();

  // The rule dialog, loaded on first use and kept.
  Eddi2& RuleDialog();

  // Replaceable for tests: the board services of "Bretter anlegen" and a
  // hook that sees the thread dialog before it is shown. Its plain messages
  // ("Nicht gefunden", file errors) go through ShowMessage.
  BoardServices boards;
  std::function<void(Ac&)> prepare_thread_dialog;

  // The message of thread-rule mode, whose rule the thread dialog makes
  // (set before Open).
  AcHeaderFields thread_message;

  ui::Frame RMain{*this};
  ui::ListBox LDatei{RMain};
  ui::Frame RStandard{RMain};
  ui::TextBox TStBrett{RStandard}, TStDatum{RStandard}, TKennzeichen{RStandard},
      TStOptionen{RStandard};
  ui::Frame RSuchen{RMain};
  ui::TextBox TSuchen{RSuchen};
  ui::CommandButton BSuchEs{RSuchen};
  ui::CommandButton BEinfuegen{RMain}, BLoeschen{RMain}, BBretterAnlegen{RMain},
      BEditieren{RMain}, BSpeichern{RMain}, BEnde{RMain};
  // Decoration, elements 1-5.
  std::array<std::unique_ptr<ui::Label>, 5> BPaint;

 private:
  void Layout();
  void WireEvents();
  void Form_Load();
  void LDatei_GotFocus();
  void LDatei_KeyDown(int& key, int shift);
  void StandardField_KeyDown(ui::TextBox& field, int& key);
  void TKennzeichen_KeyPress(int& key);
  void TKennzeichen_Change();
  void TKennzeichen_LostFocus();
  void TStOptionen_Change();
  void BEinfuegen_Click() { InsertLine(0); }
  void BLoeschen_Click();
  void BEditieren_Click() { EditLine(); }
  void BSuchEs_Click();
  void BSpeichern_Click();
  void BEnde_Click();
  // The close request the main window makes before it ends the program:
  // the end button's logic, the window brought to the front when it asks.
  // True when the window closed.
  bool RequestClose();
  void BBretterAnlegen_Click();

  void ApplyColours();
  void ReadContents();
  void InsertThreadRule();
  void SetLines(const std::vector<std::string>& lines);
  // Insert, copy and paste by the shift state of the key.
  void InsertLine(int shift);
  void EditLine();
  int CurrentSet() const;

  std::string path_;
  std::string contents_;  // the file as read by Open, parsed by Load
  vm::FileStamp stamp_;   // what the file was when read or last saved
  bool conflict_pending_ = false;  // the last save was refused by a conflict
  bool thread_mode_ = false;
  bool modified_ = false;
  bool kennzeichen_busy_ = false;
  std::array<std::string, 10> sets_;
  std::string line_buffer_;
  std::unique_ptr<Eddi2> rule_dialog_;
};

// Opens the program's one filter-file editor on the editor target (the
// opener that start-up and the main window call).
void OpenFilterEditor();
// The filter-file editor in thread-rule mode for `message` (the program's
// only window; vmconf::Openers().thread_rule_editor).
void OpenThreadRuleEditor(const AcHeaderFields& message);

}  // namespace vmconf::rules
