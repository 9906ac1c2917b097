#pragma once
// The main window VMCMain: edits one option file of the filter. Every field
// stands for one switch of the option string (option_file.h); a row of
// buttons saves, ends the program, or opens the tool windows (Shuffler,
// statistics, and the editor for the side file of the field visited last).
//
// Start-up (startup.h) creates it, gives it its captions, colours and the
// option values, and shows it; tests do the same on a headless terminal.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.h"
#include "vmconf/core/option_file.h"
#include "vmconf/ui/controls.h"

namespace vmconf {

// The keys of the main window's caption pass, in the order of its table.
extern const std::vector<std::string_view> kMainCaptionKeys;
// The caption pass stops after this many entries.
inline constexpr size_t kMainCaptionCount = 33;
// The title line: this text followed by the file's "@TITEL" text.
inline constexpr std::string_view kTitlePrefix = "VMConf XMas 96 (v2.70) - ";

class VMCMain : public ui::Form {
 public:
  VMCMain();
  ~VMCMain() override;

  // Sets the captions from the language file's caption pass (its matches in
  // file order: the later of two wins).
  void ApplyCaptions(const std::vector<std::pair<std::string, std::string>>& captions);
  // Control colours from Settings().Colours, and the separator line.
  void ApplyColours();
  // The option values shown in the window, and putting values into it.
  OptionValues Values() const;
  void SetValues(const OptionValues& values);
  // Builds the option string from the window (the reply address field gets
  // "*" for "/") and saves it as Settings().ConfigPath with SaveEditedFile
  // (services.h): replaced atomically, but only while the file is still what
  // ThisRun().ConfigStamp says (what start-up read, or what the last save
  // wrote), then confirmed with "@DATEISAVED" unless "/KB". True when
  // written. On failure the file is as it was and a message says why; after
  // a conflict (another program changed the file or holds its lock) it also
  // says that saving again overwrites the other program's version.
  bool WriteOptionFile();
  // The save action of BSpeichern: write (as above), the ZeZivi board check,
  // Modified cleared. A failed write keeps Modified, so the changes stay in
  // the window.
  void SaveAction();

  // Sets the editor target (BEditor's tag) with its caption and enables the
  // button; nothing happens while an editor has the target ("ACTIVE").
  void PointEditorAt(const std::string& target, const std::string& file_name);
  void DisableEditor();

  // --- the controls, each frame before what it holds ---
  ui::Frame RTitelZeile{*this};
  ui::Label BKonfdatei{RTitelZeile};
  ui::Label BName{RTitelZeile};
  ui::TextBox TName{RTitelZeile};
  ui::Label BBoxname{RTitelZeile};
  ui::TextBox TBoxname{RTitelZeile};
  ui::Frame RFilter{RTitelZeile};
  ui::Label BDatei{RFilter};
  ui::TextBox TFilterDatei{RFilter};
  ui::CheckBox KREsEntfernen{RFilter};
  ui::CheckBox KInfoZeile{RFilter};
  ui::Frame RSonder{RTitelZeile};
  ui::CheckBox KDebug{RSonder};
  ui::CheckBox KTerminkalender{RSonder};
  ui::TextBox TTearEdit{RSonder};
  ui::Frame RReply{RTitelZeile};
  ui::Label BAdresse{RReply};
  ui::TextBox TAdresse{RReply};
  ui::CheckBox KReplyLog{RReply};
  ui::Label BAlsPuffer{RReply};
  ui::TextBox TAlsPuffer{RReply};
  ui::CheckBox KEchoMail{RReply};
  ui::Frame RZeZivi{RTitelZeile};
  ui::CheckBox KZeZivi{RZeZivi};
  ui::Label BZeZiviArea{RZeZivi};
  ui::TextBox TZeZivi{RZeZivi};
  ui::Label BInclude{RZeZivi};
  ui::TextBox TInclude{RZeZivi};
  ui::Label BExclude{RZeZivi};
  ui::TextBox TExclude{RZeZivi};
  ui::Frame RSonst{RTitelZeile};
  ui::CheckBox KBrettStatistik{RSonst};
  ui::CheckBox KKleineStatistik{RSonst};
  ui::Label BVMBrett{RSonst};
  ui::TextBox TVMBrett{RSonst};
  ui::CheckBox KandereNetze{RSonst};
  ui::Label BTrenn{RSonst};
  ui::CheckBox KXPost{RSonst};
  ui::CheckBox KTop5{RSonst};
  ui::TextBox TTop5{RSonst};
  ui::Label BPuffer{RSonst};
  ui::TextBox TPuffer{RSonst};
  ui::Label BMinAnzMSGs{RSonst};
  ui::TextBox TMinAnzMSGs{RSonst};
  ui::CommandButton BSpeichern{RTitelZeile};
  ui::CommandButton BAbbruch{RTitelZeile};
  ui::CommandButton BShuffler{RTitelZeile};
  ui::CommandButton BEditor{RTitelZeile};
  ui::CommandButton BStatistik{RTitelZeile};
  // Paint-only labels: fillers and the ".TXT" / "Bytes" behind fields.
  std::array<std::unique_ptr<ui::Label>, 8> BPaint;

 private:
  void Layout();
  void WireEvents();
  void WireMoves();
  void WireEditorTarget();
  void WireChecks();

  // Event handlers, named after the controls' events.
  void BSpeichern_Click();
  void BAbbruch_Click();
  void BEditor_Click();
  void BStatistik_Click();
  void BShuffler_Click();
  void TFilterDatei_LostFocus();
  void TInclude_LostFocus();
  void TExclude_LostFocus();
  void TPuffer_LostFocus();
  void TMinAnzMSGs_LostFocus();
  void TAdresse_LostFocus();
  void TAlsPuffer_KeyPress(int& key);

  // Set when the last save was refused by a conflict, until a save succeeds:
  // ending without saving then marks the run (ThisRun().UnsavedAfterConflict).
  bool conflict_pending_ = false;
  // Set while TAdresse hands the focus on by its own F1, Up or Down: then
  // leaving it shows no reply hint.
  bool adresse_moves_itself_ = false;
};

// The main window of this run, or null (for the windows that need it).
VMCMain* MainWindow();

}  // namespace vmconf
