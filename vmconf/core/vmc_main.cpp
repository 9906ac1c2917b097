#include "vmconf/core/vmc_main.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <span>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "vmconf/core/run.h"
#include "vmconf/core/board_check.h"
#include "vmconf/core/lang_keys.h"
#include "vmconf/core/language.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/ui/application.h"

namespace vmconf {

using namespace vm::literals;

// The caption pass: each key with the control it labels, in the order the
// pass looks them up.
constexpr kit::Caption<VMCMain> kMainCaptionRows[] = {
    kit::Of<&VMCMain::BName>("@NAME"),
    kit::Of<&VMCMain::BAdresse>("@ADRESSE"),
    kit::Of<&VMCMain::BBoxname>("@BOXNAME"),
    kit::Of<&VMCMain::RFilter>("@FILTER"),
    kit::Of<&VMCMain::BDatei>("@DATEI"),
    kit::Of<&VMCMain::KREsEntfernen>("@RESENTFERNEN"),
    kit::Of<&VMCMain::KInfoZeile>("@INFOZEILE"),
    kit::Of<&VMCMain::RSonder>("@SONDERFUNKTIONEN"),
    kit::Of<&VMCMain::KDebug>("@DEBUG"),
    kit::Of<&VMCMain::KTerminkalender>("@TERMINKALENDER"),
    kit::Of<&VMCMain::RReply>("@REPLYFKT"),
    kit::Of<&VMCMain::KReplyLog>("@REPLOG"),
    // "als Puffer:" keeps its built-in text: this key labels BPuffer.
    kit::Of<&VMCMain::BPuffer>("@ALSPUFFER"),
    kit::Of<&VMCMain::KEchoMail>("@ECHOMAIL"),
    kit::Of<&VMCMain::RZeZivi>("@ZEZIVI"),
    kit::Of<&VMCMain::BZeZiviArea>("@AREA"),
    kit::Of<&VMCMain::BInclude>("@INCLUDE"),
    kit::Of<&VMCMain::BExclude>("@EXCLUDE"),
    kit::Of<&VMCMain::RSonst>("@SONSTIGES"),
    kit::Of<&VMCMain::KTop5>("@TOP5"),
    kit::Of<&VMCMain::TTop5>("@TOP5MASKE"),
    kit::Of<&VMCMain::KKleineStatistik>("@KLEINSTATS"),
    kit::Of<&VMCMain::KandereNetze>("@ANDERENETZE"),
    kit::Of<&VMCMain::BPuffer>("@PUFFER"),
    kit::Of<&VMCMain::BMinAnzMSGs>("@MINANSMSGS"),
    kit::Of<&VMCMain::BSpeichern>("@SPEICHERN"),
    kit::Of<&VMCMain::BAbbruch>("@ENTE"),
    kit::Of<&VMCMain::BKonfdatei>("@KONFDATEI"),
    kit::Of<&VMCMain::RTitelZeile>("@TITEL", kTitlePrefix),
    kit::Of<&VMCMain::KXPost>("@XPOST"),
    kit::Of<&VMCMain::BStatistik>("@STATISTIK"),
    kit::Of<&VMCMain::BVMBrett>("@VMBRETT"),
    kit::Of<&VMCMain::BShuffler>("@SHUFFLER"),
};
constexpr std::span<const kit::Caption<VMCMain>> kMainCaptions = kMainCaptionRows;

const std::vector<std::string_view> kMainCaptionKeys = kit::CaptionKeys(kMainCaptions);

// Every field with its value of the option string. Putting values into the
// window goes in this order: the fields with side files come last and the
// filter file last of all, as reading leaves it, so that the editor button
// then names the filter file.
using MainBinding = kit::Binding<VMCMain, OptionValues>;
constexpr MainBinding kMainBindingRows[] = {
    MainBinding::Text(&VMCMain::TName, &OptionValues::TName),
    MainBinding::Text(&VMCMain::TBoxname, &OptionValues::TBoxname),
    MainBinding::Box(&VMCMain::KREsEntfernen, &OptionValues::KREsEntfernen),
    MainBinding::Box(&VMCMain::KInfoZeile, &OptionValues::KInfoZeile),
    MainBinding::Box(&VMCMain::KDebug, &OptionValues::KDebug),
    MainBinding::Box(&VMCMain::KTerminkalender, &OptionValues::KTerminkalender),
    MainBinding::Box(&VMCMain::KReplyLog, &OptionValues::KReplyLog),
    MainBinding::Text(&VMCMain::TAlsPuffer, &OptionValues::TAlsPuffer),
    MainBinding::Box(&VMCMain::KEchoMail, &OptionValues::KEchoMail),
    MainBinding::Box(&VMCMain::KZeZivi, &OptionValues::KZeZivi),
    MainBinding::Text(&VMCMain::TZeZivi, &OptionValues::TZeZivi),
    MainBinding::Box(&VMCMain::KBrettStatistik, &OptionValues::KBrettStatistik),
    MainBinding::Box(&VMCMain::KKleineStatistik, &OptionValues::KKleineStatistik),
    MainBinding::Text(&VMCMain::TVMBrett, &OptionValues::TVMBrett),
    MainBinding::Box(&VMCMain::KandereNetze, &OptionValues::KandereNetze),
    MainBinding::Box(&VMCMain::KXPost, &OptionValues::KXPost),
    MainBinding::Box(&VMCMain::KTop5, &OptionValues::KTop5),
    MainBinding::Text(&VMCMain::TTop5, &OptionValues::TTop5),
    MainBinding::Text(&VMCMain::TPuffer, &OptionValues::TPuffer),
    MainBinding::Text(&VMCMain::TMinAnzMSGs, &OptionValues::TMinAnzMSGs),
    MainBinding::Text(&VMCMain::TInclude, &OptionValues::TInclude),
    MainBinding::Text(&VMCMain::TExclude, &OptionValues::TExclude),
    MainBinding::Text(&VMCMain::TAdresse, &OptionValues::TAdresse),
    MainBinding::Text(&VMCMain::TFilterDatei, &OptionValues::TFilterDatei),
};
constexpr std::span<const MainBinding> kMainBindings = kMainBindingRows;

// The keys this window looks up: its captions (the table above), the
// messages of start-up and of the window, and the help of every control.
const LanguageKeys kMainKeys(
    "core/main", kMainCaptionKeys,
    {"@ALLGINFO", "@NOVMCFILE", "@ACFILTERFEHLER", "@ACFEHLER", "@DATEISAVED", "@REPLYAKTIV",
     "@HILFENAME", "@HILFEBOXNAME", "@HILFEFILTERDATEI", "@HILFERESENTFERNEN", "@HILFEINFOZEILE",
     "@HILFEDEBUG", "@HILFETERMINKALENDER", "@HILFETEARLINE", "@HILFEADRESSE", "@HILFEREPLYLOG",
     "@HILFEALSPUFFER", "@HILFEECHOMAIL", "@HILFEZEZIVI", "@HILFEZEZIVIAREA", "@HILFEINCLUDE",
     "@HILFEEXCLUDE", "@HILFEBRETTSTATISTIK", "@HILFEKLEINESTAT", "@HILFEVMBRETT",
     "@HILFEANDERENETZE", "@HILFEXPOST", "@HILFETOP5", "@HILFETOP5MASKE", "@HILFEPUFFER",
     "@HILFEMINANZMSGS", "@HILFESPEICHERN", "@HILFEENDE", "@HILFESHUFFLER", "@HILFEEDITBUTTON",
     "@HILFESTATBUTTON"});

namespace {

constexpr std::string_view kTearEditText = "    TEARLINE.TXT ";

// A number as a plain decimal text: whole numbers without a point, others
// with as many digits as they need.
std::string PlainNumber(double value) {
  char text[64];
  if (value == std::floor(value) && std::fabs(value) < 1e18) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  } else {
    std::snprintf(text, sizeof text, "%.15g", value);
  }
  return text;
}

std::string Cut8Upper(const std::string& text) { return vm::UpperAscii(text.substr(0, 8)); }

}  // namespace

VMCMain* MainWindow() { return ThisRun().MainWindow; }

VMCMain::VMCMain() {
  ThisRun().MainWindow = this;
  Layout();
  WireEvents();
  SetEditorTargetListener([this](const std::string& target) {
    BEditor.SetTag(target);
    // An editor that refused its file (too large) leaves no target: the
    // button must not open an editor without a file until a field with a
    // side file points it somewhere again.
    if (target.empty()) {
      BEditor.SetCaption("&Editor");
      BEditor.SetEnabled(false);
    }
  });
}

VMCMain::~VMCMain() {
  SetEditorTargetListener(nullptr);
  if (ThisRun().MainWindow == this) ThisRun().MainWindow = nullptr;
}

void VMCMain::Layout() {
  Place(2, 1, 21, 78);

  // The paint labels in the frames; 2 and 5 lie under the buttons and are
  // never seen.
  ui::Frame* const paint_frames[8] = {&RTitelZeile, &RZeZivi, &RTitelZeile, &RZeZivi,
                                      &RSonst,      &RTitelZeile, &RFilter, &RTitelZeile};
  for (int i = 0; i < 8; ++i) {
    BPaint[i] = std::make_unique<ui::Label>(*paint_frames[i]);
    BPaint[i]->SetIndex(i);
  }
  const kit::Placement layout[] = {
      {&RTitelZeile, 0, 0, 21, 78, "VMConf 2.60 - Konfigurationsprogramm für Velmoranthicus"_cp437},
      {&BKonfdatei, 0, 0, 1, 76, "Konfigurationsdatei: "},
      {&BName, 1, 0, 1, 9, "Name:"},
      {&TName, 1, 9, 1, 29, {}, 0},
      {&BBoxname, 2, 0, 1, 9, "Boxname:"},
      {&TBoxname, 2, 9, 1, 29, {}, 1},
      {&RFilter, 3, 0, 6, 26, "Filter:"},
      {&BDatei, 0, 4, 1, 6, "Datei:"},
      {&TFilterDatei, 0, 11, 1, 8, {}, 2},
      {&KREsEntfernen, 1, 0, 1, 20, "REs entfernen", 3},
      {&KInfoZeile, 2, 0, 1, 19, "Info-Zeile", 4},
      {&RSonder, 3, 26, 6, 25, "Sonderfunktionen:"},
      {&KDebug, 0, 0, 1, 23, "Debug-Modus", 5},
      {&KTerminkalender, 1, 0, 1, 23, "Terminkalender", 6},
      {&TTearEdit, 3, 0, 1, 23, kTearEditText, 7},
      {&RReply, 3, 51, 6, 25, "Reply-Funktion:"},
      {&BAdresse, 0, 0, 1, 9, "Adresse:"},
      {&TAdresse, 0, 9, 1, 14, {}, 8},
      {&KReplyLog, 1, 0, 1, 23, "Reply-Log löschen"_cp437, 9},
      {&BAlsPuffer, 2, 4, 1, 11, "als Puffer:"},
      {&TAlsPuffer, 2, 16, 1, 5, {}, 10},
      {&KEchoMail, 3, 0, 1, 23, "Echomail", 11},
      {&RZeZivi, 9, 0, 7, 26, "ZeZivi"},
      {&KZeZivi, 0, 0, 1, 24, "ZeZivi aktivieren", 12},
      {&BZeZiviArea, 1, 4, 1, 5, "Area:"},
      {&TZeZivi, 1, 10, 1, 13, {}, 13},
      {&BInclude, 2, 4, 1, 8, "Include:"},
      {&TInclude, 2, 12, 1, 7, {}, 14},
      {&BExclude, 3, 4, 1, 8, "Exclude:"},
      {&TExclude, 3, 12, 1, 7, {}, 15},
      {&RSonst, 9, 26, 7, 50, "Sonstiges"},
      {&KBrettStatistik, 0, 0, 1, 24, "Brett-Statistik", 16},
      {&KKleineStatistik, 1, 0, 1, 24, "kleine Statistik", 17},
      {&BVMBrett, 2, 4, 1, 20, "VM-Statistik-Brett:"},
      {&TVMBrett, 3, 4, 1, 20, {}, 18},
      {&KandereNetze, 4, 0, 1, 24, "andere Netze", 19},
      {&BTrenn, 0, 24, 5, 1},
      {&KXPost, 0, 26, 1, 22, "XPosts entfernen", 20},
      {&KTop5, 1, 26, 1, 22, "Top 5", 21},
      {&TTop5, 2, 30, 1, 18, kDefaultTop5, 22},
      {&BPuffer, 3, 26, 1, 7, "Puffer:"},
      {&TPuffer, 3, 34, 1, 7, {}, 23},
      {&BMinAnzMSGs, 4, 26, 1, 17, "Min. Anz. Nachr.:"},
      {&TMinAnzMSGs, 4, 43, 1, 5, {}, 24},
      {&BSpeichern, 16, 0, 3, 15, "&Speichern", 45},
      {&BAbbruch, 16, 15, 3, 15, "&Ende", 46},
      {&BShuffler, 16, 34, 3, 14, "&Shuffler", 47},
      {&BEditor, 16, 48, 3, 14, "&Editor", 51},
      {&BStatistik, 16, 62, 3, 14, "&Statistik", 52},
      {BPaint[0].get(), 1, 38, 2, 38},
      {BPaint[1].get(), 2, 19, 1, 4, ".TXT"},
      {BPaint[2].get(), 16, 74, 3, 2},
      {BPaint[3].get(), 3, 19, 1, 4, ".TXT"},
      {BPaint[4].get(), 3, 42, 1, 5, "Bytes"},
      {BPaint[5].get(), 16, 0, 3, 2},
      {BPaint[6].get(), 0, 19, 1, 5, ".TXT"},
      {BPaint[7].get(), 16, 30, 3, 4},
  };
  kit::LayOut(layout);
  BPaint[2]->SetVisible(false);
  BPaint[5]->SetVisible(false);
  TTearEdit.SetLocked(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kEnde}});
  BEditor.SetEnabled(false);
  // Labels show "&" as it stands except where a caption marks a hot key.
  for (ui::Label* l : {&BKonfdatei, &BTrenn}) l->SetUseMnemonic(false);
}

void VMCMain::ApplyCaptions(const std::vector<std::pair<std::string, std::string>>& captions) {
  kit::ApplyCaptions<VMCMain>(*this, kMainCaptions, captions);
}

void VMCMain::ApplyColours() {
  // TTearEdit only selects a file: it looks like a label, not a field.
  kit::PaintRoles(*this, {{&RTitelZeile, kit::Role::kTitle}, {&TTearEdit, kit::Role::kBox}});
  // The separator: five rows of two "│", rows separated by CR.
  std::string line;
  for (int i = 0; i < 5; ++i) line += i == 0 ? "││"_cp437 : "\r││"_cp437;
  BTrenn.SetCaption(line);
}

OptionValues VMCMain::Values() const { return kit::FromControls(*this, kMainBindings); }

void VMCMain::SetValues(const OptionValues& v) { kit::ToControls(*this, kMainBindings, v); }

bool VMCMain::WriteOptionFile() {
  const OptionValues v = Values();
  const std::string line = BuildOptionString(v);
  TAdresse.SetText(AddressAsWritten(v.TAdresse));
  RunContext& run = ThisRun();
  switch (SaveEditedFile(run.ConfigPath, line + "\r\n", &run.ConfigStamp, ReopenProgramHint())) {
    case SaveOutcome::kSaved:
      conflict_pending_ = false;
      return true;
    case SaveOutcome::kConflict:
      conflict_pending_ = true;
      return false;
    case SaveOutcome::kFailed:
      break;
  }
  return false;
}

void VMCMain::SaveAction() {
  if (!WriteOptionFile()) return;
  if (KZeZivi.Value()) {
    // The area as written: the value read from a file may carry the blank
    // that separated it from the next switch.
    CheckZeZiviBoard(vm::TrimRight(TZeZivi.Text()));
  }
  ThisRun().Modified = false;
}

void VMCMain::PointEditorAt(const std::string& target, const std::string& file_name) {
  if (EditorTarget() == kEditorActive) return;
  SetEditorTarget(target);
  BEditor.SetCaption("&" + file_name);
  BEditor.SetEnabled(true);
}

void VMCMain::DisableEditor() {
  if (EditorTarget() == kEditorActive) return;
  BEditor.SetEnabled(false);
}

void VMCMain::WireEvents() {
  BSpeichern.Click = [this] { BSpeichern_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
  BEditor.Click = [this] { BEditor_Click(); };
  BStatistik.Click = [this] { BStatistik_Click(); };
  BShuffler.Click = [this] { BShuffler_Click(); };
  WireMoves();
  WireEditorTarget();
  WireChecks();
}

void VMCMain::WireMoves() {
  // TAdresse shows the reply hint when it loses the focus, but not when its
  // own F1, Up or Down hand the focus on.
  auto around = [this](ui::Control& field, int key, const std::function<void()>& act) {
    adresse_moves_itself_ = &field == &TAdresse && key != ui::kKeyReturn;
    act();
    adresse_moves_itself_ = false;
  };
  kit::MoveKeys field_keys = kit::kFieldMoves;
  field_keys.around = around;
  // TTearEdit: Enter goes to KReplyLog, Down to TAdresse.
  const kit::Move field_moves[] = {
      {&TName, &TBoxname, &TMinAnzMSGs, "@HILFENAME"},
      {&TBoxname, &TFilterDatei, &TName, "@HILFEBOXNAME"},
      {&TFilterDatei, &KREsEntfernen, &TBoxname, "@HILFEFILTERDATEI"},
      {&TTearEdit, &KReplyLog, &KTerminkalender, "@HILFETEARLINE", &TAdresse},
      {&TAdresse, &KReplyLog, &TTearEdit, "@HILFEADRESSE"},
      {&TAlsPuffer, &KEchoMail, &KReplyLog, "@HILFEALSPUFFER"},
      {&TZeZivi, &TInclude, &KZeZivi, "@HILFEZEZIVIAREA"},
      {&TInclude, &TExclude, &TZeZivi, "@HILFEINCLUDE"},
      {&TExclude, &KBrettStatistik, &TInclude, "@HILFEEXCLUDE"},
      {&TVMBrett, &KandereNetze, &KKleineStatistik, "@HILFEVMBRETT"},
      {&TTop5, &TPuffer, &KTop5, "@HILFETOP5MASKE"},
      {&TPuffer, &TMinAnzMSGs, &TTop5, "@HILFEPUFFER"},
      {&TMinAnzMSGs, &TName, &TPuffer, "@HILFEMINANZMSGS"},
  };
  kit::WireMoves(field_moves, field_keys);

  // Check boxes move on with Enter only; buttons only have their help.
  const kit::Move box_moves[] = {
      {&KREsEntfernen, &KInfoZeile, nullptr, "@HILFERESENTFERNEN"},
      {&KInfoZeile, &KDebug, nullptr, "@HILFEINFOZEILE"},
      {&KDebug, &KTerminkalender, nullptr, "@HILFEDEBUG"},
      {&KTerminkalender, &TTearEdit, nullptr, "@HILFETERMINKALENDER"},
      {&KReplyLog, &TAlsPuffer, nullptr, "@HILFEREPLYLOG"},
      {&KEchoMail, &KZeZivi, nullptr, "@HILFEECHOMAIL"},
      {&KZeZivi, &TZeZivi, nullptr, "@HILFEZEZIVI"},
      {&KBrettStatistik, &KKleineStatistik, nullptr, "@HILFEBRETTSTATISTIK"},
      {&KKleineStatistik, &TVMBrett, nullptr, "@HILFEKLEINESTAT"},
      {&KandereNetze, &KXPost, nullptr, "@HILFEANDERENETZE"},
      {&KXPost, &KTop5, nullptr, "@HILFEXPOST"},
      {&KTop5, &TTop5, nullptr, "@HILFETOP5"},
      {&BSpeichern, nullptr, nullptr, "@HILFESPEICHERN"},
      {&BAbbruch, nullptr, nullptr, "@HILFEENDE"},
      {&BShuffler, nullptr, nullptr, "@HILFESHUFFLER"},
      {&BEditor, nullptr, nullptr, "@HILFEEDITBUTTON"},
      {&BStatistik, nullptr, nullptr, "@HILFESTATBUTTON"},
  };
  kit::WireMoves(box_moves, kit::kBoxMoves);

  // TTearEdit takes no typing: every key but Tab, F1 and Esc (which still
  // ends the window) goes nowhere.
  kit::AddKeyDown(
      TTearEdit,
      [](int& key, int) {
        if (key != ui::kKeyTab && key != ui::kKeyF1 && key != ui::kKeyEscape) key = 0;
      },
      kit::Stack::kRest);
  TTearEdit.KeyPress = [](int& key) {
    if (key != ui::kKeyEscape) key = 0;
  };
}

void VMCMain::WireEditorTarget() {
  // Every change of a field and every click of a box marks the window as
  // changed; the fields with side files point the editor button at theirs.
  for (ui::Control* k : Controls()) {
    if (auto* t = dynamic_cast<ui::TextBox*>(k)) {
      t->Change = [] { ThisRun().Modified = true; };
    } else if (auto* b = dynamic_cast<ui::CheckBox*>(k)) {
      b->Click = [] { ThisRun().Modified = true; };
    }
  }

  struct SideFile {
    ui::TextBox* field;
    const char* got_focus_mode;  // mode word behind "|", or null
    const char* change_mode;
  };
  const SideFile side_files[] = {
      {&TFilterDatei, "|Filter", "|FilterEd"},
      {&TInclude, nullptr, nullptr},
      {&TExclude, nullptr, nullptr},
  };
  for (const SideFile& s : side_files) {
    ui::TextBox* field = s.field;
    const std::string got_focus_mode = s.got_focus_mode ? s.got_focus_mode : "";
    const std::string change_mode = s.change_mode ? s.change_mode : "";
    field->GotFocus = [this, field, got_focus_mode] {
      if (field->Text().empty()) return;
      const std::string name = field->Text() + ".TXT";
      PointEditorAt(Settings().VmDir + name + got_focus_mode, name);
    };
    field->Change = [this, field, change_mode] {
      ThisRun().Modified = true;
      if (field->Text().empty()) {
        DisableEditor();
        return;
      }
      const std::string name = field->Text() + ".TXT";
      PointEditorAt(Settings().VmDir + name + change_mode, name);
    };
  }
  TAdresse.GotFocus = [this] {
    if (!TAdresse.Text().empty()) PointEditorAt(Settings().VmDir + "REPLYDAT.TXT", "REPLYDAT.TXT");
  };
  TAdresse.Change = [this] {
    ThisRun().Modified = true;
    if (TAdresse.Text().empty()) {
      DisableEditor();
    } else {
      PointEditorAt(Settings().VmDir + "REPLYDAT.TXT", "REPLYDAT.TXT");
    }
  };
  auto termin = [this] {
    if (KTerminkalender.Value()) PointEditorAt(Settings().VmDir + "TERMIN.TXT", "TERMIN.TXT");
  };
  KTerminkalender.GotFocus = termin;
  KTerminkalender.Click = [termin] {
    ThisRun().Modified = true;
    termin();
  };
  TTearEdit.GotFocus = [this] { PointEditorAt(Settings().VmDir + "TEARLINE.TXT", "TEARLINE.TXT"); };
}

void VMCMain::WireChecks() {
  TFilterDatei.LostFocus = [this] { TFilterDatei_LostFocus(); };
  TInclude.LostFocus = [this] { TInclude_LostFocus(); };
  TExclude.LostFocus = [this] { TExclude_LostFocus(); };
  TPuffer.LostFocus = [this] { TPuffer_LostFocus(); };
  TMinAnzMSGs.LostFocus = [this] { TMinAnzMSGs_LostFocus(); };
  TAdresse.LostFocus = [this] { TAdresse_LostFocus(); };
  // The extension ".TXT" of the lists is fixed, and "/" would cut the name
  // (below).
  TInclude.KeyPress = [](int& key) {
    if (key == '.' || key == '/') key = 0;
  };
  TExclude.KeyPress = TInclude.KeyPress;
  // "/" starts the next switch of the option string: in these values it
  // would cut them there when the file is read again.
  for (ui::TextBox* t : {&TName, &TBoxname, &TZeZivi, &TFilterDatei, &TTop5}) {
    t->KeyPress = [](int& key) {
      if (key == '/') key = 0;
    };
  }
  TAlsPuffer.KeyPress = [this](int& key) { TAlsPuffer_KeyPress(key); };
}

void VMCMain::TFilterDatei_LostFocus() { TFilterDatei.SetText(Cut8Upper(TFilterDatei.Text())); }

void VMCMain::TInclude_LostFocus() {
  TInclude.SetText(vm::UpperAscii(vm::TrimRight(TInclude.Text().substr(0, 8))));
}

void VMCMain::TExclude_LostFocus() { TExclude.SetText(Cut8Upper(TExclude.Text())); }

void VMCMain::TPuffer_LostFocus() {
  const double value = vm::Val(TPuffer.Text());
  TPuffer.SetText(value > 32000 || value < 0 ? std::string("500") : PlainNumber(value));
}

void VMCMain::TMinAnzMSGs_LostFocus() {
  const double value = vm::Val(TMinAnzMSGs.Text());
  TMinAnzMSGs.SetText(value > 32000 ? std::string("32000") : PlainNumber(value));
}

void VMCMain::TAdresse_LostFocus() {
  if (adresse_moves_itself_ || TAdresse.Text().empty() || Settings().Flags.KH) return;
  ShowText("@REPLYAKTIV");
}

void VMCMain::TAlsPuffer_KeyPress(int& key) {
  if (key == '/') {
    key = 0;  // it would cut the value (see WireChecks)
    return;
  }
  // Esc is no character: it still presses the end button.
  if (TAlsPuffer.Text().size() == 2 && key != ui::kKeyBack && key != ui::kKeyDelete &&
      key != ui::kKeyEscape) {
    key = 0;
    ui::App().Beep();
  }
}

void VMCMain::BSpeichern_Click() { SaveAction(); }

void VMCMain::BAbbruch_Click() {
  if (ThisRun().Modified) {
    const SaveAnswer answer = AskSave();
    if (answer == SaveAnswer::kCancel) return;
    if (answer == SaveAnswer::kSave) {
      // No board check here, unlike BSpeichern. A failed write keeps the
      // window open with the changes.
      if (!WriteOptionFile()) return;
      // The file holds the window now; should an editor keep the program
      // running below, a later end does not ask for it again.
      ThisRun().Modified = false;
    } else if (conflict_pending_) {
      ThisRun().UnsavedAfterConflict = true;
    }
  }
  // An editor open beside this window closes through its own end button
  // (its save prompt when it has changes); one that stays open keeps the
  // program running, with every window as it was.
  if (!CloseOpenEditors()) return;
  ui::App().SetDesktopBlank();
  UnloadForm();
  ui::App().End();
}

void VMCMain::BEditor_Click() {
  const std::string target = EditorTarget();
  // An editor is open already (it holds the target), or none names a file.
  if (target == kEditorActive || target.empty()) return;
  if (target.find('|') != std::string::npos) {
    if (Openers().filter_editor) Openers().filter_editor();
    else ShowNotAvailable("Der Filter-Editor");
  } else {
    if (Openers().side_editor) Openers().side_editor(false);
    else ShowNotAvailable("Der Texteditor");
  }
}

void VMCMain::BStatistik_Click() {
  if (Openers().statistics) (void)Openers().statistics("");
  else ShowNotAvailable("Die Statistik");
}

void VMCMain::BShuffler_Click() {
  if (Openers().shuffler) Openers().shuffler();
  else ShowNotAvailable("Der Shuffler");
}

}  // namespace vmconf
