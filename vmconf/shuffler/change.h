#pragma once
// The origin and tearline dialog `Change`: shows one unsent board message
// and lets the user give it a new tearline and origin line, typed, picked
// from TEARLINE.TXT and the "*.ORG" files, or drawn at random from them. On
// confirmation the buffer is rewritten at once.

#include <string>

#include "vmconf/shuffler/session.h"
#include "vmconf/ui/controls.h"

namespace vmconf::shuffler {

// Bytes of a long body shown in TMSG: its end, where the two lines stand.
inline constexpr std::size_t kShownBodyBytes = 32000;

class Change : public ui::Form {
 public:
  // entry: the chosen message list entry (its MID: line behind the TABs).
  Change(Session& session, std::string entry);

  bool Modified() const { return modified_; }
  // The selected message's MID: line.
  const std::string& SelectedMid() const { return mid_; }

  ui::Frame Rahmen1{*this};
  ui::TextBox TMSG{Rahmen1};
  ui::Label BPaint1{Rahmen1};  // "Tearline..."
  ui::TextBox TTearline{Rahmen1};
  ui::CommandButton BTAusDatei{Rahmen1};
  ui::CommandButton BTZufall{Rahmen1};
  ui::Label BPaint0{Rahmen1};  // "Origin..."
  ui::TextBox TOrigin{Rahmen1};
  ui::CommandButton BOAusDatei{Rahmen1};
  ui::CommandButton BOZufall{Rahmen1};
  ui::CommandButton BOk{Rahmen1};
  ui::CommandButton BAbbruch{Rahmen1};
  // Empty, coloured areas.
  ui::Label BPaint2{Rahmen1};
  ui::Label BPaint3{Rahmen1};
  ui::Label BPaint4{Rahmen1};
  ui::Label BPaint5{Rahmen1};
  ui::Label BPaint6{Rahmen1};

 private:
  void Form_Load();
  void SetCaptionsFromLanguageFile();
  void BTAusDatei_Click();
  void BTZufall_Click();
  void BOAusDatei_Click();
  void BOZufall_Click();
  void BOk_Click();
  void BAbbruch_Click();
  // The chosen origin file's path, or "" (none there: "@TONOORG" shown, or
  // the choice cancelled).
  std::string ChooseOriginFile();
  // The k-th line of a file for a random k; false when it has no line.
  bool RandomLine(const std::string& path, std::string* line);

  Session& session_;
  std::string entry_;
  std::string mid_;
  bool loading_ = false;
  bool modified_ = false;
};

}  // namespace vmconf::shuffler
