#include "vmconf/rules/filtered.h"

#include <cmath>
#include <span>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "vmconf/core/run.h"
#include "vmconf/core/board_check.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/rules/ac.h"
#include "vmconf/rules/eddi2.h"
#include "vmconf/rules/rule_line.h"
#include "vmconf/rules/rules_keys.h"
#include "vmconf/ui/application.h"

namespace vmconf::rules {

using namespace vm::literals;

namespace {

// "Die Filterdatei wäre <n> Bytes groß; mehr als 32000 Bytes kann der
// Editor nicht wieder öffnen. Sie wurde nicht gespeichert."
std::string TooLargeToSave(size_t bytes) {
  return "Die Filterdatei wäre "_cp437 + std::to_string(bytes) +
         " Bytes groß; mehr als 32000 Bytes kann der Editor nicht wieder öffnen. "_cp437
         "Sie wurde nicht gespeichert.";
}

}  // namespace

// The caption pass: each key with the control it labels.
constexpr kit::Caption<Filtered> kFilteredCaptionRows[] = {
    kit::Of<&Filtered::RMain>("@EDITIEREN", "VMConfEd - "),
    kit::Of<&Filtered::BEditieren>("@EDIT"),
    kit::Of<&Filtered::BSpeichern>("@SPEICHERN"),
    kit::Of<&Filtered::BEnde>("@ENTE"),
    kit::Of<&Filtered::RStandard>("@STANDARDS"),
    kit::Of<&Filtered::BEinfuegen>("@EINFÜGEN"_cp437),
    kit::Of<&Filtered::BLoeschen>("@LÖSCHEN"_cp437),
    kit::Of<&Filtered::BBretterAnlegen>("@BRETTANLEGEN"),
};
constexpr std::span<const kit::Caption<Filtered>> kFilteredCaptions = kFilteredCaptionRows;

// F1 on a control shows its help, on the press; BEditieren, BSuchEs and
// TSuchen have none, F1 goes on to them.
constexpr kit::Help<Filtered> kFilteredHelpRows[] = {
    kit::HelpOf<&Filtered::LDatei>("@HILFEFILTERED"),
    kit::HelpOf<&Filtered::BBretterAnlegen>("@HILFEANLEGEN"),
    kit::HelpOf<&Filtered::BEinfuegen>("@HILFEEINFÜGEN"_cp437),
    kit::HelpOf<&Filtered::BEnde>("@HILFEENDE"),
    kit::HelpOf<&Filtered::BLoeschen>("@HILFELÖSCHEN"_cp437),
    kit::HelpOf<&Filtered::BSpeichern>("@HILFESPEICHERN"),
    kit::HelpOf<&Filtered::TStBrett>("@HILFESTBRETT"),
    kit::HelpOf<&Filtered::TStDatum>("@HILFESTDATUM"),
    kit::HelpOf<&Filtered::TKennzeichen>("@HILFEKENNZEICHEN"),
    kit::HelpOf<&Filtered::TStOptionen>("@HILFESTOPTIONEN"),
};
constexpr std::span<const kit::Help<Filtered>> kFilteredHelp = kFilteredHelpRows;

const LanguageKeys& FilteredKeys() {
  // The tables' keys, the editor's messages and those of its boards run
  // (filter_file.cpp).
  static const LanguageKeys keys("rules/filtered", kit::TableKeys(kFilteredCaptions, kFilteredHelp),
                                 {"@DATEIZUGROSS", "@DATEISAVED", "@KENNZEICHENUNGÜLTIG"_cp437,
                                  "@KEINE$ANLEGEN", "@BRETTERANGELEGT"});
  return keys;
}

Filtered::Filtered() {
  boards.find_board = [](const std::string& name) { return vmconf::FindBoard(name); };
  boards.queue_creation = [](const std::string& name) { vmconf::QueueBoardCreation(name); };
  boards.show_text = [](const std::string& key) { vmconf::ShowText(key); };

  Layout();
  WireEvents();
}

void Filtered::Layout() {
  Place(0, 0, 25, 80);
  // The strips beside the buttons; the other elements draw nothing.
  for (int i = 0; i < 5; ++i) {
    BPaint[i] = std::make_unique<ui::Label>(RMain);
    BPaint[i]->SetIndex(i + 1);
    BPaint[i]->Place(0, 0, 0, 0);
  }
  const kit::Placement layout[] = {
      {&RMain, 0, 0, 25, 80, "VMConfEd"},
      {&LDatei, 0, 0, 23, 61, {}, 0},
      {&RStandard, 0, 61, 5, 17, "Standard"},
      {&TStBrett, 0, 0, 1, 15, {}, 1},
      {&TStDatum, 1, 0, 1, 15, {}, 2},
      {&TKennzeichen, 2, 0, 1, 4, {}, 3},
      {&TStOptionen, 2, 4, 1, 11, {}, 4},
      {&RSuchen, 5, 61, 6, 17, "Suchen..."},
      {&TSuchen, 0, 0, 1, 15, {}, 11},
      {&BSuchEs, 1, 0, 3, 15, "S&uchen", 12},
      {&BEinfuegen, 11, 62, 1, 15, "&Einfügen"_cp437, 5},
      {&BLoeschen, 12, 62, 1, 15, "&Löschen"_cp437, 6},
      {&BBretterAnlegen, 13, 62, 1, 15, "&Bretter anlegen", 7},
      {&BEditieren, 14, 62, 3, 15, "&Editieren", 10},
      {&BSpeichern, 17, 62, 3, 15, "&Speichern", 8},
      {&BEnde, 20, 62, 3, 15, "&Fertig", 9},
      {BPaint[0].get(), 11, 61, 12, 1},
      {BPaint[1].get(), 11, 77, 12, 1},
  };
  kit::LayOut(layout);
  BEditieren.SetDefault(true);
  BEnde.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kEnde}});
}

void Filtered::WireEvents() {
  kit::WireHelp(*this, kFilteredHelp);
  Load = [this] { Form_Load(); };
  Unload = [this] { RemoveCloseRequest(this); };
  LDatei.GotFocus = [this] { LDatei_GotFocus(); };
  kit::AddKeyDown(LDatei, [this](int& key, int shift) { LDatei_KeyDown(key, shift); });
  for (ui::TextBox* t : {&TStBrett, &TStDatum, &TKennzeichen, &TStOptionen}) {
    kit::AddKeyDown(*t, [this, t](int& key, int) { StandardField_KeyDown(*t, key); });
    // The standard field with the focus shows the colours inverted.
    t->GotFocus = [t] { kit::Paint(*t, kit::Role::kField); };
  }
  for (ui::TextBox* t : {&TStBrett, &TStDatum, &TStOptionen}) {
    t->LostFocus = [t] { kit::Paint(*t, kit::Role::kBox); };
  }
  // As in every text field: Enter and Down go on, Up goes back (with any
  // shift key held too; F1 is the help table's).
  const kit::Move search_moves[] = {{&TSuchen, &BSuchEs, &BEditieren, {}}};
  kit::WireMoves(search_moves, kit::MoveKeys{.any_shift = true});
  TStBrett.Change = [this] { modified_ = true; };
  TStDatum.Change = [this] { modified_ = true; };
  TKennzeichen.KeyPress = [this](int& key) { TKennzeichen_KeyPress(key); };
  TKennzeichen.Change = [this] { TKennzeichen_Change(); };
  TKennzeichen.LostFocus = [this] { TKennzeichen_LostFocus(); };
  TStOptionen.Change = [this] { TStOptionen_Change(); };
  BEinfuegen.Click = [this] { BEinfuegen_Click(); };
  BLoeschen.Click = [this] { BLoeschen_Click(); };
  BEditieren.Click = [this] { BEditieren_Click(); };
  BSuchEs.Click = [this] { BSuchEs_Click(); };
  BSpeichern.Click = [this] { BSpeichern_Click(); };
  BEnde.Click = [this] { BEnde_Click(); };
  BBretterAnlegen.Click = [this] { BBretterAnlegen_Click(); };
}

// The registered close request captures this, so it has to go even if the object dies without an
// Unload.
Filtered::~Filtered() { RemoveCloseRequest(this); }

Eddi2& Filtered::RuleDialog() {
  if (!rule_dialog_) rule_dialog_ = std::make_unique<Eddi2>();
  return *rule_dialog_;
}

std::vector<std::string> Filtered::Lines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < LDatei.ListCount(); ++i) lines.push_back(LDatei.List(i));
  return lines;
}

void Filtered::SetLines(const std::vector<std::string>& lines) {
  LDatei.Clear();
  for (const std::string& line : lines) LDatei.AddItem(line);
}

bool Filtered::Open() {
  const std::string target = EditorTarget();
  path_ = target.substr(0, target.find('|'));
  thread_mode_ = vmconf::Settings().Flags.Ac;
  contents_.clear();
  stamp_ = {};
  conflict_pending_ = false;
  auto refuse = [this] {
    if (thread_mode_) ui::App().End();  // the editor was the program's only window
    return false;
  };
  if (vm::Files().Exists(path_)) {
    std::uint64_t size = 0;
    if (vm::Status s = vm::Files().Size(path_, &size); !s.ok()) {
      ShowMessage(s.message());
      return refuse();
    }
    if (size > kMaxFilterFileBytes) {
      // The editor target keeps naming the file, so the main window's
      // button still works.
      ShowText("@DATEIZUGROSS");
      return refuse();
    }
    if (vm::Status s = ReadForEditing(path_, &contents_, &stamp_, kMaxFilterFileBytes); !s.ok()) {
      ShowMessage(s.message());
      return refuse();
    }
  }
  Show(ui::kModeless);
  return true;
}

void Filtered::ApplyColours() {
  // The window wears the title pair; the fields of the standard rule and
  // the search field look like the labels around them, only the list is
  // inverted.
  kit::PaintRoles(*this,
                  {{&RMain, kit::Role::kTitle},
                   {&TStBrett, kit::Role::kBox},
                   {&TStDatum, kit::Role::kBox},
                   {&TKennzeichen, kit::Role::kBox},
                   {&TStOptionen, kit::Role::kBox},
                   {&TSuchen, kit::Role::kBox}},
                  kit::Role::kTitle);
}

void Filtered::Form_Load() {
  ApplyColours();
  RMain.SetCaption("VMConfEd");
  if (const auto& lang = vmconf::Settings().LanguageFile) {
    static const std::vector<std::string_view> keys = kit::CaptionKeys(kFilteredCaptions);
    kit::ApplyCaptions<Filtered>(*this, kFilteredCaptions, lang->CaptionPass(keys, keys.size()));
  }
  RMain.SetCaption(RMain.Caption() + " " + path_);

  ReadContents();
  line_buffer_.clear();
  if (LDatei.ListCount() == 0) LDatei.AddItem("");
  LDatei.SetListIndex(0);

  if (thread_mode_) {
    InsertThreadRule();
    if (ui::App().Ended()) return;
  } else {
    SetEditorTarget(kEditorActive);
  }
  AddCloseRequest(this, [this] { return RequestClose(); });
  if (!vmconf::Settings().Flags.KH) ShowText("@HILFEFILTERED");
  if (!thread_mode_) modified_ = false;
}

void Filtered::ReadContents() {
  const FilterFile file = ParseFilterFile(contents_);
  contents_.clear();
  sets_ = file.option_sets;
  LDatei.Clear();
  for (const std::string& line : file.lines) LDatei.AddItem(line);
  TStBrett.SetText(file.standard_target);
  TStDatum.SetText(file.standard_date);
  // TKennzeichen has to be empty before TStOptionen is filled: TStOptionen_Change stores the text
  // in the set that TKennzeichen names. With a "3" left from the last file, the text of set 0
  // would overwrite set 3. The busy flag keeps the clearing itself from running
  // TKennzeichen_Change.
  kennzeichen_busy_ = true;
  TKennzeichen.SetText("");
  kennzeichen_busy_ = false;
  TStOptionen.SetText(sets_[0]);
}

void Filtered::InsertThreadRule() {
  SetEditorTarget(kEditorActive);
  Ac ac;
  ac.message = thread_message;
  if (prepare_thread_dialog) prepare_thread_dialog(ac);
  ac.Show(ui::kModal);
  if (ac.gave_up() || ui::App().Ended()) return;
  std::vector<std::string> lines = Lines();
  const size_t at = rules::InsertThreadRule(lines, ac.board(), ac.rule());
  SetLines(lines);
  LDatei.SetListIndex(static_cast<int>(at));
  modified_ = true;
  if (VMCMain* main = MainWindow()) main->UnloadForm();
}

void Filtered::LDatei_GotFocus() {
  // Room to insert behind the last line; an empty line is never written.
  const int n = LDatei.ListCount();
  // The check on the last line keeps repeated focus from piling up empty lines. modified_ stays as
  // it is, so merely looking at a file causes no save prompt.
  if (n == 0 || !LDatei.List(n - 1).empty()) LDatei.AddItem("");
}

// Enter is missing here because BEditieren is the default button and takes it. Each key handled is
// set to 0 first, so the list does not act on it again.
void Filtered::LDatei_KeyDown(int& key, int shift) {
  switch (key) {
    case ui::kKeyInsert:
      key = 0;
      InsertLine(shift);
      break;
    case ui::kKeyF5:  // second key for Ctrl+Ins
      key = 0;
      InsertLine(ui::kCtrlMask);
      break;
    case ui::kKeyF6:  // second key for Shift+Ins
      key = 0;
      InsertLine(ui::kShiftMask);
      break;
    case ui::kKeyDelete:
      key = 0;
      BLoeschen_Click();
      break;
    default:
      break;
  }
}

void Filtered::InsertLine(int shift) {
  const bool ctrl = shift & ui::kCtrlMask, with_shift = shift & ui::kShiftMask;
  if (ctrl && LDatei.ListCount() > 0) {
    // The line is copied as it stands: padding it would paste blanks that
    // the filter reads as part of the rule's target, and cutting it would
    // paste a different rule.
    const int sel = LDatei.ListIndex();
    if (sel >= 0) line_buffer_ = LDatei.List(sel);
    LDatei.SetFocus();
    return;
  }
  if (with_shift && line_buffer_.empty()) {
    LDatei.SetFocus();  // nothing copied yet: nothing to paste
    return;
  }
  int at = LDatei.ListIndex();
  if (at < 0 || at > LDatei.ListCount()) at = LDatei.ListCount();
  const bool was_modified = modified_;
  // The single blank marks a line that has no rule yet; if it is still there after EditLine, the
  // dialog gave nothing and the insertion is undone, modified_ included.
  LDatei.AddItem(with_shift ? line_buffer_ : std::string(" "), at);
  LDatei.SetListIndex(at);
  modified_ = true;
  if (!ctrl && !with_shift) {
    EditLine();
    if (ui::App().Ended()) return;
    if (at < LDatei.ListCount() && LDatei.List(at) == " ") {
      // The dialog was left without a rule: the blank line would be saved
      // as a rule of one blank.
      LDatei.RemoveItem(at);
      LDatei.SetListIndex(std::min(at, LDatei.ListCount() - 1));
      modified_ = was_modified;
    }
  }
  LDatei.SetFocus();
}

void Filtered::BLoeschen_Click() {
  const int sel = LDatei.ListIndex();
  if (sel >= 0 && sel < LDatei.ListCount()) {
    LDatei.RemoveItem(sel);
    if (LDatei.ListCount() == 0) LDatei.AddItem("");
    LDatei.SetListIndex(std::min(sel, LDatei.ListCount() - 1));
    modified_ = true;
  }
  LDatei.SetFocus();
}

void Filtered::EditLine() {
  const int sel = LDatei.ListIndex();
  if (sel < 0 || sel >= LDatei.ListCount()) {
    LDatei.SetFocus();
    return;
  }
  const std::string before = LDatei.List(sel);
  std::string title;
  for (int i = sel; i >= 0; --i) {
    if (vm::StartsWith(LDatei.List(i), "---")) {
      title = " - " + LDatei.List(i).substr(3);
      break;
    }
  }
  const std::optional<std::string> edited =
      RuleDialog().Edit(before, "VMConf Rezo" + title, TStDatum.Text());
  if (ui::App().Ended()) return;
  if (edited && *edited != before) {
    LDatei.SetList(sel, *edited);
    modified_ = true;
  }
  LDatei.SetFocus();
}

void Filtered::BSuchEs_Click() {
  if (TSuchen.Text().empty()) {
    TSuchen.SetFocus();
    return;
  }
  const int count = LDatei.ListCount();
  int sel = LDatei.ListIndex();
  if (sel < 0) sel = count - 1;  // without a selection the search starts at the top
  // SearchLines begins behind the given line, wraps at the end and tries the given line last. max
  // keeps a -1 from an empty list from turning into a huge size_t.
  const auto hit = SearchLines(Lines(), static_cast<size_t>(std::max(sel, 0)), TSuchen.Text());
  if (hit) {
    LDatei.SetListIndex(static_cast<int>(*hit));
  } else {
    ShowMessage("Nicht gefunden");
  }
}

bool Filtered::Save() {
  FilterFile file;
  for (int i = 0; i < LDatei.ListCount(); ++i) {
    const std::string cut = CutHeaderOptions(LDatei.List(i));
    if (cut != LDatei.List(i)) LDatei.SetList(i, cut);
    file.lines.push_back(cut);
  }
  file.standard_target = TStBrett.Text();
  file.standard_date = TStDatum.Text();
  file.option_sets = sets_;
  const std::string bytes = SerializeFilterFile(file);
  if (bytes.size() > kMaxFilterFileBytes) {
    ShowMessage(TooLargeToSave(bytes.size()));
    return false;
  }
  // Where closing ends the program, seeing the other version means starting anew.
  const std::string reopen = thread_mode_ ? ReopenProgramHint() : ReopenEditorHint();
  const SaveOutcome saved = SaveEditedFile(path_, bytes, &stamp_, reopen);
  // The mark outlasts later failures of other kinds; only a successful save or a new Open clears
  // it. BEnde_Click reads it when the changes are discarded.
  if (saved == SaveOutcome::kConflict) conflict_pending_ = true;
  if (saved != SaveOutcome::kSaved) return false;
  conflict_pending_ = false;
  modified_ = false;
  return true;
}

void Filtered::BSpeichern_Click() {
  Save();
  LDatei.SetFocus();
}

void Filtered::BEnde_Click() {
  if (modified_) {
    switch (AskSave()) {
      case SaveAnswer::kSave:
        if (!Save()) return;  // the changes stay in the window
        break;
      case SaveAnswer::kCancel:
        return;
      case SaveAnswer::kDiscard:
        if (conflict_pending_) vmconf::ThisRun().UnsavedAfterConflict = true;
        break;
    }
  }
  // Cancel and a failed save have returned by now, leaving the target marked active. From here the
  // next Open finds the path again.
  SetEditorTarget(path_ + "|FilterEd");
  UnloadForm();
  if (thread_mode_) ui::App().End();
}

bool Filtered::RequestClose() {
  // The prompt has no text of its own: the window it asks for comes first.
  if (modified_) Show(ui::kModeless);
  BEnde_Click();
  // BEnde_Click returns nothing, so the load state tells the outcome: after a cancel or a failed
  // save the form is still loaded and the answer is false.
  return !Loaded();
}

void Filtered::BBretterAnlegen_Click() {
  CreateBoards(Lines(), TStBrett.Text(), boards);
  LDatei.SetFocus();
}

void Filtered::StandardField_KeyDown(ui::TextBox& field, int& key) {
  if (key != ui::kKeyUp && key != ui::kKeyDown && key != ui::kKeyReturn) return;
  const bool up = key == ui::kKeyUp;
  ui::Control* to = nullptr;
  if (&field == &TStBrett) to = &TStDatum;
  if (&field == &TStDatum) to = up ? static_cast<ui::Control*>(&TStBrett) : &TKennzeichen;
  if (&field == &TKennzeichen) to = up ? &TStDatum : &TStOptionen;
  if (&field == &TStOptionen) to = up ? static_cast<ui::Control*>(&TKennzeichen) : &BEinfuegen;
  key = 0;
  if (to) to->SetFocus();
}

void Filtered::TKennzeichen_KeyPress(int& key) {
  // The field holds one character: every key replaces what is there.
  if (key != ui::kKeyReturn) TKennzeichen.SetText("");
}

// An empty field reads as 0 and so means set 0. The result is an index from 0 to 9, or -1 for a
// number outside: "12" gives -1 and TStOptionen_Change then stores nothing.
int Filtered::CurrentSet() const {
  const double value = std::nearbyint(vm::Val(TKennzeichen.Text()));
  return value > -1 && value < 10 ? static_cast<int>(value) : -1;
}

// The text is rewritten as a plain number, with 0 and input without a number shown as an empty
// field. The rewriting would fire Change again, hence the busy flag. The new text has to stand
// before TStOptionen is filled, because TStOptionen_Change looks up the set from it: with "3", set
// 3 is shown and stored back into set 3.
void Filtered::TKennzeichen_Change() {
  if (kennzeichen_busy_) return;
  modified_ = true;
  const double value = vm::Val(TKennzeichen.Text());
  std::string shown;
  if (value != 0) {
    shown = value == std::trunc(value) && std::fabs(value) < 1e15
                ? std::to_string(static_cast<long long>(value))
                : vm::FormatNumber(value, "0.##########");
  }
  if (shown != TKennzeichen.Text()) {
    kennzeichen_busy_ = true;
    TKennzeichen.SetText(shown);
    TKennzeichen.SetSelStart(static_cast<int>(shown.size()));
    kennzeichen_busy_ = false;
  }
  if (value > -1 && value < 10) TStOptionen.SetText(sets_[static_cast<int>(std::nearbyint(value))]);
}

void Filtered::TKennzeichen_LostFocus() {
  kit::Paint(TKennzeichen, kit::Role::kBox);
  const double value = vm::Val(TKennzeichen.Text());
  if (value < 0 || value > 9) {
    ShowText("@KENNZEICHENUNGÜLTIG"_cp437);
    TKennzeichen.SetFocus();
  }
}

void Filtered::TStOptionen_Change() {
  modified_ = true;
  const int n = CurrentSet();
  // Each change is stored at once, so Save takes sets_ as it stands and switching sets loses
  // nothing.
  if (n >= 0) sets_[n] = TStOptionen.Text();
}

void OpenFilterEditor() {
  // One editor for the whole run; it is unloaded when closed and loaded
  // afresh by the next opening.
  Filtered& editor = ThisRun().Modeless<Filtered>();
  // Open on a loaded editor would replace the path and the stamp underneath unsaved edits.
  if (editor.Loaded()) return;
  editor.Open();
}

void OpenThreadRuleEditor(const AcHeaderFields& message) {
  Filtered& editor = ThisRun().Modeless<Filtered>();
  if (editor.Loaded()) return;
  editor.thread_message = message;
  editor.Open();
}

}  // namespace vmconf::rules
