#pragma once
// The statistics dialog Vmstat: boards, kind (per sender or per subject),
// period, display limits and outputs of a statistics run, and the run itself
// with its status line and stop button. Full screen, 80 x 25.

#include <memory>
#include <string>

#include "vmconf/stats/stat_run.h"
#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"

namespace vmconf::stats {

class Vmstat : public ui::Form {
 public:
  Vmstat();

  // The day number the dialog takes as today (the system clock by default).
  std::int32_t today = 0;
  // True while a run goes on.
  bool running() const { return running_; }
  // The result of the last run.
  const RunResult& last_run() const { return last_run_; }

  ui::Frame RMain{*this};
  ui::ListBox Liste{RMain};
  ui::Label BPaint{RMain};
  ui::Frame RStatus{RMain};
  ui::CommandButton BStatAbbruch{RStatus};
  ui::Label BStatus{RStatus};
  ui::CommandButton BEnde{RMain};
  ui::CommandButton BErstellen{RMain};
  ui::OptionButton OUser{RMain};
  ui::OptionButton OBetreff{RMain};
  ui::Label BBrett{RMain};
  ui::Label BWahl{RMain};
  ui::ListBox LBrett{RMain};
  ui::ListBox LWahl{RMain};
  ui::Frame ROptionen{RMain};
  ui::Label BAnfangsDatum{ROptionen};
  ui::TextBox TAnfangsDatum{ROptionen};
  ui::Label BEndDatum{ROptionen};
  ui::TextBox TEndDatum{ROptionen};
  ui::Label BMinimum{ROptionen};
  ui::TextBox TMinimum{ROptionen};
  ui::Label BVonOben{ROptionen};
  ui::TextBox TVonOben{ROptionen};
  ui::Label BVonUnten{ROptionen};
  ui::TextBox TVonUnten{ROptionen};
  ui::CheckBox KDatei{ROptionen};
  ui::TextBox TDatei{ROptionen};
  ui::CheckBox KBrett{ROptionen};
  ui::TextBox TBrett{ROptionen};
  ui::CheckBox KVersenden{ROptionen};
  ui::Label BEmp{ROptionen};
  ui::TextBox TEmp{ROptionen};
  ui::Label BPfeil{ROptionen};
  ui::Label BServer{ROptionen};
  ui::TextBox TServer{ROptionen};
  ui::Label BBetreff{ROptionen};
  ui::TextBox TBetreff{ROptionen};

 private:
  void Layout();
  void WireEvents();
  void Form_Load();
  void ApplyCaptions();
  void LoadBoards(const std::vector<std::string>& entries);
  void BErstellen_Click();
  void BEnde_Click();
  void BStatAbbruch_Click();
  void TEmp_Focus();
  void PickRecipient();
  void LBrett_Choose();
  void LWahl_Choose();
  void LWahl_Click();
  void LWahl_GotFocus();
  void TrimCount(ui::TextBox& box);
  // Move the selected entry of `from` to `to`.
  static void Move(ui::ListBox& from, ui::ListBox& to);
  // The dialog's values, and putting values into it (the inverse).
  StatsForm FromControls() const;
  void ToControls(const StatsForm& form);
  void Focus(FormField field);
  // The key line while no run goes on.
  void SetIdleKeyLine();
  void EnterRunning();
  void LeaveRunning(bool user_mode);

  bool running_ = false;
  bool stop_ = false;
  int remembered_index_ = -1;
  std::string bbrett_caption_;
  RunResult last_run_;
};

// Opens the dialog modeless (start-up's "/STAT" and the main window's
// BStatistik). The dialog lives until it is unloaded.
void OpenVmstat();

// The open dialog, or null.
Vmstat* CurrentVmstat();

}  // namespace vmconf::stats
