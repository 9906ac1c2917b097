#pragma once
// The rule dialog Eddi2: edits one line of a filter file. The filter-file
// editor hands the line to Edit(); the dialog takes the line apart into its
// fields, shows the option letters a second time as fifteen check boxes and
// six action buttons that stay in step with the letters, and on OK gives the
// line built back from them. Abbruch gives nothing. Header and comment lines
// are edited as plain text: the dialog locks its option part for them.
//
//   const auto edited = dialog.Edit(line, "VMConf Rezo - /TEST/*", TStDatum.Text());  // modal
//   if (edited && *edited != line) ...
//
// The dialog is loaded on its first opening and only hidden afterwards.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vmconf/ui/controls.h"
#include "vmconf/ui/form.h"

namespace vmconf::rules {

struct CalendarDate {
  int year, month, day;
};

class Eddi2 : public ui::Form {
 public:
  Eddi2();

  // Sets the frame caption, arms the loading timer and shows the dialog
  // modally on `line`; returns when it has been hidden: the line as OK
  // built it, or nothing (Abbruch, or the program ending). standard_days:
  // the editor's standard date (days from today) for the "Standard" button.
  std::optional<std::string> Edit(const std::string& line, const std::string& caption,
                                  const std::string& standard_days);

  bool locked() const { return locked_; }

  // Replaceable for tests: the board picker (nothing: cancelled) and
  // today's date.
  std::function<std::optional<std::string>()> pick_board;
  std::function<CalendarDate()> today;

  ui::Frame RMain{*this};
  ui::Label BBegriff{RMain}, BBrett{RMain}, BFeinsuche{RMain}, BSonstOpt{RMain}, BDatum{RMain};
  ui::TextBox TBegriff{RMain}, TBrett{RMain}, TOptionen{RMain}, TSonstOpt{RMain}, TDatum{RMain};
  ui::CommandButton BAutomatisch{RMain};
  std::array<std::unique_ptr<ui::Label>, 2> BPfeil;
  ui::CommandButton BOk{RMain}, BAbbruch{RMain};
  ui::Frame RAktionen{RMain};
  std::array<std::unique_ptr<ui::OptionButton>, 6> OAktion_;
  ui::Frame ROptionen{RMain};
  ui::CheckBox KAbsender{ROptionen}, KBetreff{ROptionen}, KBEmpf{ROptionen},
      KVolltext{ROptionen}, KinListe{ROptionen}, KAbbruch{ROptionen}, Kcasesen{ROptionen},
      KgWort{ROptionen}, Kinvers{ROptionen}, KAnalyse{ROptionen}, KISO{ROptionen};
  ui::Frame RStatus{RMain};
  ui::CheckBox KGelesen{RStatus}, KHalten{RStatus}, KHervorheben{RStatus}, KLoeschen{RStatus};
  // Covers the rows of the hidden fields while the dialog is locked; created
  // after them so that it is drawn on top.
  ui::Label BGesperrt{RMain};
  ui::FormTimer ZEditAnpassen{*this};

  // OAktion element n, 1-6 (Verschieben ... Header löschen).
  ui::OptionButton& OAktion(int n) { return *OAktion_.at(n - 1); }
  // The check box of kCheckBoxes[i].
  ui::CheckBox& Box(int i) { return *boxes_.at(i); }

 private:
  void Layout();
  void WireEvents();
  void Form_Load();
  void ZEditAnpassen_Timer();
  void TBegriff_Change();
  void TOptionen_Change();
  void TOptionen_KeyPress(int& key);
  void TextBox_KeyDown(ui::TextBox& box, int& key);
  void Box_Click(int i);
  void OAktion_Click(int n);
  void BAutomatisch_Click();
  void BOk_Click();
  // Asks whether a rule without a search term is meant (Ja: true); Nein or
  // Esc puts the focus back on the search term.
  bool TakeRuleWithoutTerm();
  void BAbbruch_Click();
  void PickInto(ui::TextBox& box, bool as_header);

  void ApplyColours();
  void Recolour(ui::Control& c, bool on);
  void SetLetterOn(char letter, bool on);
  void Lock(bool on);
  void UpdateLock();

  std::array<ui::CheckBox*, 15> boxes_{};
  std::string line_;                    // the line of this opening
  std::optional<std::string> edited_;  // what OK built from it
  std::string standard_days_;
  bool locked_ = false;
  bool boxes_follow_letters_ = true;
  bool letters_follow_boxes_ = true;
};

}  // namespace vmconf::rules
