#pragma once
// The thread dialog Ac of thread-rule mode: decides what the filter file gets
// for the message (a rule on its subject, on its sender, a new thread, or an
// empty line) and keeps the thread file THREAD.VM in VmDir.
//
//   rules::Ac ac;
//   ac.message = message;
//   ac.Show(ui::kModal);
//   if (ac.gave_up()) return;            // the program ends
//   insert ac.rule() under ac.board();   // the rule line, possibly empty
//
// Slot changes (new thread, add, clear) are written at once and stay, also
// when the user gives up.

#include <functional>
#include <memory>
#include <string>

#include "vmconf/core/run.h"
#include "vmconf/rules/thread_file.h"
#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"

namespace vmconf::rules {

class Ac : public ui::Form {
 public:
  Ac();

  // The message the rule is for (set before the dialog is shown).
  AcHeaderFields message;

  // True after BFertig: nothing is to be inserted and the program ends.
  bool gave_up() const { return gave_up_; }
  // After BEdit: the rule line for the filter file (empty for "Neuer
  // Eintrag") and the board whose section it goes into.
  const std::string& rule() const { return rule_; }
  const std::string& board() const { return board_; }
  // The thread file is open (created, or found with the right size).
  bool has_thread_file() const { return threads_.is_open(); }

  // Replaceable for tests: the creation prompt (true = OK) and the box that
  // shows a file error.
  std::function<bool(const std::string& prompt)> ask_create;
  std::function<void(const std::string& message)> show_error;

  // The slot label's prefix and the text of the creation prompt; the
  // caption pass may replace both.
  std::string slot_prefix = "Thread:";
  std::string prompt = "THREAD.VM fehlt. Anlegen?";

  ui::Frame RMain{*this};
  std::array<std::unique_ptr<ui::OptionButton>, 4> ODazu_;
  ui::Frame RThreads{*this};
  ui::Label BAktThread{RThreads}, BBelegt{RThreads};
  ui::HScrollBar HThread{RThreads};
  ui::CommandButton BLoeschen{RThreads}, BtDazu{RThreads};
  ui::CommandButton BEdit{*this}, BFertig{*this};

  // ODazu element n, 1-4 (Betreff, Absender, Thread, Neuer Eintrag).
  ui::OptionButton& ODazu(int n) { return *ODazu_.at(n - 1); }

 private:
  void Form_Load();
  void HThread_Change();
  void BEdit_Click();
  void BFertig_Click();
  void BtDazu_Click();
  void BLoeschen_Click();

  void ApplyColours();
  void RemoveThreads();
  void ShowSlot();
  bool ReadSlot(int n, std::string* slot);
  bool WriteSlot(int n, const std::string& slot);

  ThreadFile threads_;
  bool gave_up_ = false;
  std::string rule_;
  std::string board_;
};

}  // namespace vmconf::rules
