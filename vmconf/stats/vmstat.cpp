#include "vmconf/stats/vmstat.h"

#include <algorithm>
#include <span>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "vmconf/core/run.h"
#include "vmconf/core/board_picker.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/stats/day_number.h"
#include "vmconf/stats/stats_keys.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/terminal.h"
#include "vmconf/xpbase/layout.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf::stats {

using namespace vm::literals;

// The caption pass: each key with the control it labels.
constexpr kit::Caption<Vmstat> kVmstatCaptionRows[] = {
    kit::Of<&Vmstat::BEnde>("@ENTE"),
    kit::Of<&Vmstat::BStatAbbruch>("@ABBRECHEN"),
    kit::Of<&Vmstat::BBrett>("@BRETTAUSWÄHLEN"_cp437),
    kit::Of<&Vmstat::BAnfangsDatum>("@ANFDAT"),
    kit::Of<&Vmstat::BEndDatum>("@ENDDAT"),
    kit::Of<&Vmstat::BMinimum>("@MINIMUM"),
    kit::Of<&Vmstat::KDatei>("@DATEI"),
    kit::Of<&Vmstat::KBrett>("@BRETT"),
    kit::Of<&Vmstat::KVersenden>("@VERSENDEN"),
    kit::Of<&Vmstat::BEmp>("@EMPF"),
    kit::Of<&Vmstat::BServer>("@SERVER"),
    kit::Of<&Vmstat::BErstellen>("@ERSTELLEN"),
    kit::Of<&Vmstat::RMain>("@STATS", "Velmoranthicus "),
    kit::Of<&Vmstat::OBetreff>("@STATIMBET"),
    kit::Of<&Vmstat::OUser>("@USER"),
    kit::Of<&Vmstat::BVonOben>("@ANZVONOBEN"),
    kit::Of<&Vmstat::BVonUnten>("@ANZVONUNTEN"),
    kit::Of<&Vmstat::BBetreff>("@STATBET"),
};
constexpr std::span<const kit::Caption<Vmstat>> kVmstatCaptions = kVmstatCaptionRows;

// The keys the dialog looks up: its captions (the table above) and the help
// of its fields.
const LanguageKeys kVmStatKeys("stats/vmstat", kit::CaptionKeys(kVmstatCaptions),
                               {"@HILFESTATAUSWAHL", "@HILFESTATBRETT", "@HILFESTATBRETTUSER",
                                "@HILFESTATDATEI", "@HILFESTATDATEN", "@HILFESTATMIN",
                                "@HILFESTATVERSENDEN", "@HILFEANZVONO/U", "@STATLAUFAUSGABEN",
                                "@STATLAUFTEIL", "@STATLAUFFEHLER", "@STATLAUFSTOPP", "@STATLAUFLEER",
                                "@STATLAUFOHNEZIEL"});

// The fields with their values. Putting values into the dialog sets the
// texts first and the boxes last: typing into a text ticks its box, and
// the boxes must end as the values say.
using VmstatBinding = kit::Binding<Vmstat, StatsForm>;
// The two board lists and the choice between OUser and OBetreff are not in this table;
// FromControls and ToControls carry them by hand. A new field with a Change reaction belongs among
// the texts, above the boxes.
constexpr VmstatBinding kVmstatBindingRows[] = {
    VmstatBinding::Text(&Vmstat::TAnfangsDatum, &StatsForm::TAnfangsDatum),
    VmstatBinding::Text(&Vmstat::TEndDatum, &StatsForm::TEndDatum),
    VmstatBinding::Text(&Vmstat::TVonOben, &StatsForm::TVonOben),
    VmstatBinding::Text(&Vmstat::TVonUnten, &StatsForm::TVonUnten),
    VmstatBinding::Text(&Vmstat::TMinimum, &StatsForm::TMinimum),
    VmstatBinding::Text(&Vmstat::TDatei, &StatsForm::TDatei),
    VmstatBinding::Text(&Vmstat::TEmp, &StatsForm::TEmp),
    VmstatBinding::Text(&Vmstat::TBetreff, &StatsForm::TBetreff),
    VmstatBinding::Text(&Vmstat::TServer, &StatsForm::TServer),
    VmstatBinding::Text(&Vmstat::TBrett, &StatsForm::TBrett),
    VmstatBinding::Box(&Vmstat::KDatei, &StatsForm::KDatei),
    VmstatBinding::Box(&Vmstat::KBrett, &StatsForm::KBrett),
    VmstatBinding::Box(&Vmstat::KVersenden, &StatsForm::KVersenden),
};
constexpr std::span<const VmstatBinding> kVmstatBindings = kVmstatBindingRows;

namespace {

// What the status line says after a run: the files written, or why there
// are none.
std::string RunStatusText(const RunResult& run) {
  if (!run.written.empty()) {
    std::string text = TextOr("@STATLAUFAUSGABEN", "Geschrieben:");
    for (size_t i = 0; i < run.written.size(); ++i) text += (i ? ", " : " ") + vm::PathText(run.written[i]);
    if (!run.ok) text += "; " + TextOr("@STATLAUFTEIL", "der Rest nicht (siehe Meldung).");
    return text;
  }
  if (!run.ok) return TextOr("@STATLAUFFEHLER", "Kein Bericht geschrieben (siehe Meldung).");
  if (run.stopped && !run.report_written)
    return TextOr("@STATLAUFSTOPP", "Abgebrochen: kein Bericht geschrieben.");
  if (!run.report_written)
    return TextOr("@STATLAUFLEER", "Keine Nachricht im Zeitraum: kein Bericht geschrieben.");
  return TextOr("@STATLAUFOHNEZIEL", "Keine Ausgabe gewählt: der Bericht wurde nicht gespeichert."_cp437);
}

// The shade of the next bar (dark first): the bars alternate across the
// reports of one program run, also when the dialog is closed in between.
struct BarShade {
  bool dark_next = true;
};

// The board entries of `all` that do not stand in `chosen`.
std::vector<std::string> WithoutChosen(std::vector<std::string> all,
                                       const std::vector<std::string>& chosen) {
  // Whole entries are compared, tail included, so boards that differ just in the tail stay apart.
  std::erase_if(all, [&chosen](const std::string& entry) {
    return std::find(chosen.begin(), chosen.end(), entry) != chosen.end();
  });
  return all;
}

}  // namespace

Vmstat::Vmstat() {
  Layout();
  WireEvents();
}

void Vmstat::Layout() {
  Place(0, 0, 25, 80);
  SetCaption("Velmoranthicus Statistik");
  // Tab order: the lists, the options from top to bottom, the buttons, and
  // the stop button of a running statistics last.
  const kit::Placement layout[] = {
      {&RMain, 0, 0, 25, 80},
      {&BPaint, 1, 0, 19, 78},
      {&RStatus, 20, 0, 3, 78},
      {&BStatAbbruch, 0, 62, 1, 13, "&Abbruch", 20},
      {&BStatus, 0, 0, 1, 61},
      {&BEnde, 20, 39, 3, 39, "&Ende", 19},
      {&BErstellen, 20, 0, 3, 39, "&Statistik erstellen", 18},
      {&OUser, 0, 39, 1, 21, "&User", 3},
      {&OBetreff, 0, 60, 1, 18, "&Betreff", 4},
      {&BBrett, 0, 0, 1, 39, "Brett auswählen..."_cp437},
      {&BWahl, 12, 0, 1, 39, "Statistik erstellen für Bretter..."_cp437},
      {&LBrett, 1, 0, 11, 39, {}, 1},
      {&LWahl, 13, 0, 7, 39, {}, 2},
      {&ROptionen, 1, 39, 19, 39},
      {&BAnfangsDatum, 0, 1, 1, 16, "Anfangs-Datum:"},
      {&TAnfangsDatum, 0, 17, 1, 15, {}, 5},
      {&BEndDatum, 1, 1, 1, 16, "End-Datum:"},
      {&TEndDatum, 1, 17, 1, 15, {}, 6},
      {&BMinimum, 4, 1, 1, 22, "angezeigtes Minimum:"},
      {&TMinimum, 4, 23, 1, 8, {}, 7},
      {&BVonOben, 5, 1, 1, 22, "Anzeigen von oben..."},
      {&TVonOben, 5, 23, 1, 8, {}, 8},
      {&BVonUnten, 6, 1, 1, 21, "Anzeigen von unten..."},
      {&TVonUnten, 6, 23, 1, 8, {}, 9},
      {&KDatei, 9, 1, 1, 14, "in Datei:", 10},
      {&TDatei, 9, 15, 1, 22, "STATS.TXT", 11},
      {&KBrett, 11, 1, 1, 14, "in Brett:", 12},
      {&TBrett, 11, 15, 1, 22, {}, 13},
      {&KVersenden, 13, 1, 1, 36, "unversandte Nachricht", 14},
      {&BEmp, 14, 5, 1, 10, "Empfänger:"_cp437},
      {&TEmp, 14, 16, 1, 20, {}, 15},
      {&BPfeil, 14, 36, 1, 1, "↓"_cp437},
      {&BServer, 15, 5, 1, 10, "Server:"},
      {&TServer, 15, 16, 1, 15, {}, 16},
      {&BBetreff, 16, 5, 1, 10, "Betreff"},
      {&TBetreff, 16, 16, 1, 21, {}, 17},
  };
  kit::LayOut(layout);
  Liste.SetSorted(true);
  Liste.SetVisible(false);
  Liste.SetTabStop(false);
  RStatus.SetVisible(false);
  BEnde.SetCancel(true);
  SetIdleKeyLine();
  LBrett.SetSorted(true);
  KBrett.SetValue(true);
  OBetreff.SetValue(true);
}

void Vmstat::WireEvents() {
  Load = [this] { Form_Load(); };
  BErstellen.Click = [this] { BErstellen_Click(); };
  BEnde.Click = [this] { BEnde_Click(); };
  BStatAbbruch.Click = [this] { BStatAbbruch_Click(); };
  TEmp.Change = [this] { KVersenden.SetValue(true); };
  TServer.Change = [this] { KVersenden.SetValue(true); };
  TBetreff.Change = [this] { KVersenden.SetValue(true); };
  TBrett.Change = [this] { KBrett.SetValue(true); };
  TDatei.Change = [this] { KDatei.SetValue(true); };
  TEmp.GotFocus = [this] { TEmp_Focus(); };
  TEmp.LostFocus = [this] { TEmp_Focus(); };
  BPfeil.Click = [this] { PickRecipient(); };
  TVonOben.LostFocus = [this] { TrimCount(TVonOben); };
  TVonUnten.LostFocus = [this] { TrimCount(TVonUnten); };
  LBrett.DblClick = [this] { LBrett_Choose(); };
  LWahl.DblClick = [this] { LWahl_Choose(); };
  LWahl.Click = [this] { LWahl_Click(); };
  LWahl.GotFocus = [this] { LWahl_GotFocus(); };
  // The lists choose with Enter.
  for (ui::ListBox* list : {&LBrett, &LWahl}) {
    kit::HelpOnF1(*list, "@HILFESTATAUSWAHL");
    kit::AddKeyDown(*list, [this, list](int& key, int) {
      if (key != ui::kKeyReturn) return;
      key = 0;
      if (list == &LBrett) LBrett_Choose();
      else LWahl_Choose();
    });
  }
  // Text fields: Enter moves on at once, the arrows and F1 act on release.
  const kit::Move field_moves[] = {
      {&TAnfangsDatum, &TEndDatum, &LBrett, "@HILFESTATDATEN"},
      {&TEndDatum, &TMinimum, &TAnfangsDatum, "@HILFESTATDATEN"},
      {&TMinimum, &TVonOben, &TEndDatum, "@HILFESTATMIN"},
      {&TVonOben, &TVonUnten, &TMinimum, "@HILFEANZVONO/U"},
      {&TVonUnten, &KDatei, &TVonOben, "@HILFEANZVONO/U"},
      {&TDatei, &KBrett, &KDatei, "@HILFESTATDATEI"},
      {&TBrett, &KVersenden, &KBrett, "@HILFESTATBRETT"},
      {&TEmp, &TServer, &KVersenden, "@HILFESTATVERSENDEN"},
      {&TServer, &TBetreff, &TEmp, "@HILFESTATVERSENDEN"},
      {&TBetreff, &BErstellen, &TServer, "@HILFESTATVERSENDEN"},
  };
  kit::WireMoves(field_moves, kit::kFieldMovesOnRelease);
  const kit::Move other_moves[] = {
      {&OUser, &TAnfangsDatum, nullptr, "@HILFESTATBRETTUSER"},
      {&OBetreff, &TAnfangsDatum, nullptr, "@HILFESTATBRETTUSER"},
      {&KDatei, &TDatei, nullptr, "@HILFESTATDATEI"},
      {&KBrett, &TBrett, nullptr, "@HILFESTATBRETT"},
      {&KVersenden, &TEmp, nullptr, "@HILFESTATVERSENDEN"},
  };
  kit::WireMoves(other_moves, kit::kBoxMovesAnyShift);
  // F2 in TEmp opens the board picker when the key is released.
  kit::AddKeyUp(TEmp, [this](int& key, int) {
    if (key != ui::kKeyF2) return;
    key = 0;
    PickRecipient();
  });
}

void Vmstat::ApplyCaptions() {
  const auto& language = Settings().LanguageFile;
  if (!language) return;
  static const std::vector<std::string_view> keys = kit::CaptionKeys(kVmstatCaptions);
  kit::ApplyCaptions<Vmstat>(*this, kVmstatCaptions, language->CaptionPass(keys, keys.size()));
}

void Vmstat::LoadBoards(const std::vector<std::string>& entries) {
  LBrett.Clear();
  for (const std::string& entry : entries) {
    // A refused entry ends the loading; the list keeps the boards added up to there.
    if (!LBrett.AddItem(entry)) break;
  }
}

void Vmstat::Form_Load() {
  // The lists show the box pair as it is, not inverted.
  kit::PaintRoles(*this, {{&RMain, kit::Role::kTitle},
                          {&LBrett, kit::Role::kBox},
                          {&LWahl, kit::Role::kBox},
                          {&Liste, kit::Role::kKeep}});
  ApplyCaptions();
  bbrett_caption_ = BBrett.Caption();

  if (today == 0) today = TodayDayNumber();
  std::optional<Notice> board_message;
  const StatsForm opening = OpeningForm(Settings().VmDir, Settings().XpDir, today, &board_message);
  if (board_message) vmconf::Show(*board_message);
  // The binding table sets the check boxes after the texts, whose change
  // reactions tick them.
  ToControls(opening);
  if (LBrett.ListCount() > 0) LBrett.SetListIndex(0);
  RStatus.SetVisible(false);
}

// Collects the lists and the report kind here and leaves the rest to the binding table. OBetreff
// is not read: OUser being off stands for it.
StatsForm Vmstat::FromControls() const {
  StatsForm form;
  for (int i = 0; i < LBrett.ListCount(); ++i) form.LBrett.push_back(LBrett.List(i));
  for (int i = 0; i < LWahl.ListCount(); ++i) form.LWahl.push_back(LWahl.List(i));
  form.OUser = OUser.Value();
  return kit::FromControls(*this, kVmstatBindings, std::move(form));
}

// Replaces the whole content of both lists. The bindings come last, so their boxes have the final
// word over what the Change reactions ticked on the way.
void Vmstat::ToControls(const StatsForm& form) {
  LWahl.Clear();
  for (const std::string& e : form.LWahl) LWahl.AddItem(e);
  LoadBoards(form.LBrett);
  if (form.OUser) OUser.SetValue(true); else OBetreff.SetValue(true);
  kit::ToControls(*this, kVmstatBindings, form);
}

void Vmstat::Focus(FormField field) {
  switch (field) {
    case FormField::kTDatei: TDatei.SetFocus(); break;
    case FormField::kTBrett: TBrett.SetFocus(); break;
    case FormField::kTEmp: TEmp.SetFocus(); break;
    case FormField::kTAnfangsDatum: TAnfangsDatum.SetFocus(); break;
    case FormField::kTEndDatum: TEndDatum.SetFocus(); break;
    case FormField::kLBrett: LBrett.SetFocus(); break;
  }
}

void Vmstat::SetIdleKeyLine() {
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe},
                          {"F2", kit::KeyWord::kBretter, &TEmp},
                          {"Esc", kit::KeyWord::kEnde}});
}

void Vmstat::EnterRunning() {
  running_ = true;
  // While the run goes on, only its stop button takes keys.
  SetKeyLine({});
  SetStatusText("");
  remembered_index_ = LBrett.ListIndex();
  BEnde.SetVisible(false);
  BErstellen.SetVisible(false);
  RStatus.SetVisible(true);
  BStatAbbruch.SetVisible(true);
  BStatAbbruch.SetEnabled(true);
  LBrett.SetEnabled(false);
  ROptionen.SetEnabled(false);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&OUser, &OBetreff, &ROptionen, &LWahl,
                                                             &BWahl}) {
    c->SetVisible(false);
  }
  BBrett.SetWidth(78);
  BStatAbbruch.SetFocus();
}

void Vmstat::LeaveRunning(bool user_mode) {
  BStatAbbruch.SetVisible(true);
  BStatAbbruch.SetEnabled(true);
  RStatus.SetVisible(false);
  BEnde.SetVisible(true);
  BErstellen.SetVisible(true);
  LBrett.SetEnabled(true);
  ROptionen.SetEnabled(true);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&OUser, &OBetreff, &ROptionen, &LWahl,
                                                             &BWahl}) {
    c->SetVisible(true);
  }
  if (user_mode) OUser.SetValue(true); else OBetreff.SetValue(true);
  if (remembered_index_ >= 0 && remembered_index_ < LBrett.ListCount()) {
    LBrett.SetListIndex(remembered_index_);
  }
  stop_ = false;
  BBrett.SetWidth(39);
  BBrett.SetCaption(bbrett_caption_);
  running_ = false;
  SetIdleKeyLine();
  BErstellen.SetFocus();
}

void Vmstat::BErstellen_Click() {
  if (running_) return;
  StatsForm form = FormToRun(FromControls(), Settings().VmDir);
  const bool nothing_ticked = !form.KDatei && !form.KBrett && !form.KVersenden;
  const auto failure = CheckForm(form);
  if (nothing_ticked && form.TDatei != TDatei.Text()) {
    TDatei.SetText(form.TDatei);
    KDatei.SetValue(false);
  }
  if (failure) {
    ShowText(failure->key);
    Focus(failure->field);
    return;
  }
  EnterRunning();
  RunHooks hooks;
  hooks.status = [this](const std::string& text) { BStatus.SetCaption(text); };
  hooks.pump_events = [] { ui::App().DoEvents(); };
  hooks.stop_requested = [this] { return stop_ || ui::App().Ended(); };
  hooks.before_report = [this] {
    BStatAbbruch.SetVisible(false);
    BStatAbbruch.SetEnabled(false);
  };
  hooks.minimum_raised = [this](int minimum) { TMinimum.SetText(std::to_string(minimum)); };
  // The bars' shading goes on from the report before within the run.
  bool& dark_next = ThisRun().FeatureState<BarShade>().dark_next;
  BarPen pen(dark_next);
  hooks.pen = &pen;
  last_run_ = RunStatistics(form, Settings().VmDir, Settings().XpDir, today, hooks);
  dark_next = pen.dark_next();
  // TBrett keeps its text as typed: the run posts to "/" + the board whether
  // or not the user wrote the "/", so the field need not lose it.
  KBrett.SetValue(form.KBrett);
  if (last_run_.report_written) {
    // The board list is read again (a board created meanwhile shows up);
    // the boards chosen stay in LWahl alone.
    LoadBoards(WithoutChosen(OpeningForm(Settings().VmDir, Settings().XpDir, today, nullptr).LBrett,
                             form.LWahl));
  }
  LeaveRunning(form.OUser);
  // The status line keeps what the run wrote; the bottom row shows it
  // while the dialog is idle, since the status line's room then holds the
  // buttons.
  BStatus.SetCaption(RunStatusText(last_run_));
  SetStatusText(BStatus.Caption());
  for (const Notice& message : last_run_.messages) vmconf::Show(message);
}

void Vmstat::BEnde_Click() {
  // The button also serves as the cancel key, and during a run its form must stay, since the hooks
  // work on its controls.
  if (running_) return;
  UnloadForm();
}

// Sets just the flag; the run ends when it next asks stop_requested.
void Vmstat::BStatAbbruch_Click() { stop_ = true; }

// Leaves the recipient with one blank at its end, whatever stood there: an empty field becomes a
// single blank. That is why the list handlers trim the text before they ask whether it is empty.
void Vmstat::TEmp_Focus() {
  const bool ticked = KVersenden.Value();
  TEmp.SetText(vm::TrimRight(TEmp.Text()) + " ");
  // SetText has ticked the box through the Change reaction; merely entering or leaving the field
  // must not choose sending.
  KVersenden.SetValue(ticked);
}

void Vmstat::PickRecipient() {
  // A cancelled picker keeps the recipient typed (as the rule dialog does);
  // emptying it would lose what the user wrote.
  if (const std::optional<std::string> board = PickBoard()) TEmp.SetText(*board);
}

// Moves the selected entry and keeps a selection in the list it came from, so that Enter can be
// pressed repeatedly. With three entries and row 2 moved, two are left and min(2, 1) selects row
// 1.
void Vmstat::Move(ui::ListBox& from, ui::ListBox& to) {
  const int index = from.ListIndex();
  if (index < 0) return;
  to.AddItem(from.List(index));
  from.RemoveItem(index);
  if (from.ListCount() > 0) from.SetListIndex(std::min(index, from.ListCount() - 1));
}

void Vmstat::LBrett_Choose() {
  if (vm::Trim(TEmp.Text()).empty() && LBrett.ListIndex() >= 0) {
    TEmp.SetText(xp::BoardEntryDisplayName(LBrett.List(LBrett.ListIndex())));
  }
  Move(LBrett, LWahl);
}

void Vmstat::LWahl_Choose() { Move(LWahl, LBrett); }

void Vmstat::LWahl_Click() {
  if (vm::Trim(TEmp.Text()).empty() && LWahl.ListIndex() >= 0) {
    TEmp.SetText(xp::BoardEntryDisplayName(LWahl.List(LWahl.ListIndex())));
  }
}

void Vmstat::LWahl_GotFocus() {
  // Without a selected row Move does nothing, so Enter would have no effect on arriving in the
  // list.
  if (LWahl.ListIndex() < 0 && LWahl.ListCount() > 0) LWahl.SetListIndex(0);
}

void Vmstat::TrimCount(ui::TextBox& box) {
  // Leading blanks go first, so they do not use up the four characters: "  12345" becomes "1234".
  // Whether these are digits is not checked here.
  box.SetText(vm::TrimLeft(box.Text()).substr(0, 4));
}

void OpenVmstat() {
  if (Vmstat* open = CurrentVmstat()) {
    open->Show();
    return;
  }
  // Closed and opened again, the dialog starts from its built-in fields.
  ThisRun().RemakeModeless<Vmstat>().Show();
}

// Answers null also for a dialog object that exists but is not loaded, so a closed dialog counts
// as none and OpenVmstat makes a new one.
Vmstat* CurrentVmstat() {
  Vmstat* dialog = ThisRun().FindModeless<Vmstat>();
  return dialog != nullptr && dialog->Loaded() ? dialog : nullptr;
}

}  // namespace vmconf::stats
