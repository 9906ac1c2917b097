#include "vmconf/rules/ac.h"

#include <span>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/rules/rule_line.h"
#include "vmconf/rules/rules_keys.h"
#include "vmconf/ui/application.h"

namespace vmconf::rules {

using namespace vm::literals;

namespace {

constexpr int kFullHeight = 16;
constexpr int kWithoutThreadsHeight = 9;

const char* const kODazuCaptions[4] = {"Betreff", "Absender", "Thread", "Neuer Eintrag"};

bool AskCreateInMessageBox(const std::string& prompt) {
  // The prompt shows its buttons with black text and white hot letters.
  ui::Settings& settings = ui::App().settings();
  const ui::Settings saved = settings;
  settings.button_fore = ui::kBlack;
  settings.hotkey_fore = ui::kWhite;
  const bool ok = ui::MsgBox(prompt, ui::kOkCancel, "VMConf THREAD@") == ui::kMsgOk;
  settings.button_fore = saved.button_fore;
  settings.hotkey_fore = saved.hotkey_fore;
  return ok;
}

void ShowErrorInMessageBox(const std::string& message) {
  vmconf::Show(Notice::Text(message, "VMConf THREAD@"));
}

// A subject or sender from the message header as the quoted search term of
// a rule: double quote, text, double quote, and the option word. Every
// character that the rule line would read instead of taking it as text
// becomes "?", the wildcard for one character, so the rule still matches
// the message and reads back with exactly the options the dialog offered:
// the double quote (it would end the term, and what follows could read as
// options), ";" (it splits terms), the target and date marks (the first of
// each on the line starts the target or the date), and CR, LF and NUL
// (they would end or spoil the line). A text that begins like a thread
// reference ("THREAD@07") would name a slot instead: its "@" goes as well.
// The option mark Ω stays: only the last one on the line, the rule's own,
// opens the option word.
std::string QuotedRule(std::string_view text, std::string_view options) {
  std::string term(text);
  for (char& c : term) {
    if (c == '"' || c == ';' || c == kTargetMark || c == kDateMark || c == '\r' || c == '\n' ||
        c == '\0') {
      c = '?';
    }
  }
  if (term.size() >= 7 && vm::UpperAscii(term.substr(0, 7)) == "THREAD@") term[6] = '?';
  return "\"" + term + "\" " + std::string(options);
}

// The message's board as the editor uses it for a section header it may
// add ("---" + board): CR, LF and NUL become "?", which as a board pattern
// still matches that board.
std::string BoardForHeader(std::string_view board) {
  std::string name(board);
  for (char& c : name) {
    if (c == '\r' || c == '\n' || c == '\0') c = '?';
  }
  return name;
}

}  // namespace

// The caption pass: each key with the control it labels or the text it
// sets. The slot label shows slot 1 until the first slot is shown.
constexpr kit::Caption<Ac> kAcCaptionRows[] = {
    kit::Of<&Ac::RMain>("@ACHINZUFUEGEN"),
    kit::Of<&Ac::RThreads>("@ACTHREADS"),
    kit::Call<Ac>("@ACAKTTHREAD",
                  [](Ac& ac, std::string text) {
                    ac.BAktThread.SetCaption(text + " 1");
                    ac.slot_prefix = std::move(text);
                  }),
    kit::Of<&Ac::BBelegt>("@ACBELEGT"),
    kit::Of<&Ac::BLoeschen>("@ACLOESCHEN"),
    kit::Of<&Ac::BtDazu>("@ACHINZUFÜGEN"_cp437),
    kit::Of<&Ac::BEdit>("@EDIT"),
    kit::Of<&Ac::BFertig>("@ENTE"),
    kit::Call<Ac>("@ACDBANLEGEN", [](Ac& ac, std::string text) { ac.prompt = std::move(text); }),
    kit::At<&Ac::ODazu>(1, "@ACBETREFF"),
    kit::At<&Ac::ODazu>(2, "@ACABSENDER"),
    kit::At<&Ac::ODazu>(3, "@ACTHREAD"),
    kit::At<&Ac::ODazu>(4, "@ACNEU"),
};
constexpr std::span<const kit::Caption<Ac>> kAcCaptions = kAcCaptionRows;

// F1 on a control shows its help, on the press.
constexpr kit::Help<Ac> kAcHelpRows[] = {
    kit::HelpAt<&Ac::ODazu>(1, "@HILFEACBETREFF"),
    kit::HelpAt<&Ac::ODazu>(2, "@HILFEACABSENDER"),
    kit::HelpAt<&Ac::ODazu>(3, "@HILFEACTHREAD"),
    kit::HelpAt<&Ac::ODazu>(4, "@HILFEACNEU"),
    kit::HelpOf<&Ac::BEdit>("@HILFEACEDITIEREN"),
    kit::HelpOf<&Ac::BFertig>("@HILFEACFERTIG"),
    kit::HelpOf<&Ac::BLoeschen>("@HILFEACLOESCHEN"),
    kit::HelpOf<&Ac::BtDazu>("@HILFEHINZUFÜGEN"_cp437),
    kit::HelpOf<&Ac::HThread>("@HILFEACAKTTHREAD"),
};
constexpr std::span<const kit::Help<Ac>> kAcHelp = kAcHelpRows;

const LanguageKeys& AcKeys() {
  // The tables' keys and the dialog's messages.
  static const LanguageKeys keys("rules/ac", kit::TableKeys(kAcCaptions, kAcHelp),
                                 {"@HILFEBELEGTERTHREAD", "@ACLEERHINZUFÜGEN"_cp437,
                                  "@ACIDSCHONDA", "@ACAUFGENOMMEN"});
  return keys;
}

Ac::Ac() {
  ask_create = AskCreateInMessageBox;
  show_error = ShowErrorInMessageBox;

  Place(4, 27, kFullHeight, 28);
  for (int n = 0; n < 4; ++n) {
    ODazu_[n] = std::make_unique<ui::OptionButton>(RMain);
    ODazu_[n]->SetIndex(n + 1);
  }
  const kit::Placement layout[] = {
      {&RMain, 0, 0, 6, 28, "Hinzufügen..."_cp437},
      {&ODazu(1), 0, 0, 1, 26, kODazuCaptions[0], 0},
      {&ODazu(2), 1, 0, 1, 26, kODazuCaptions[1], 1},
      {&ODazu(3), 2, 0, 1, 26, kODazuCaptions[2], 2},
      {&ODazu(4), 3, 0, 1, 26, kODazuCaptions[3], 3},
      {&RThreads, 6, 0, 7, 28, "Threads bearbeiten..."},
      {&BAktThread, 0, 1, 1, 11, "Thread: 8"},
      {&BBelegt, 0, 12, 1, 13, "BELEGT"},
      {&HThread, 1, 0, 1, 26, {}, 6},
      {&BLoeschen, 2, 1, 3, 12, "Löschen"_cp437, 7},
      {&BtDazu, 2, 13, 3, 12, "Hinzufügen"_cp437, 8},
      {&BEdit, 13, 0, 3, 14, "Editieren", 4},
      {&BFertig, 13, 14, 3, 14, "Fertig", 5},
  };
  kit::LayOut(layout);
  BAktThread.SetUseMnemonic(false);
  BBelegt.SetVisible(false);
  HThread.SetMin(1);
  HThread.SetMax(kThreadSlots);
  HThread.SetValue(1);
  BEdit.SetDefault(true);
  BFertig.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kEnde}});

  kit::WireHelp(*this, kAcHelp);
  Load = [this] { Form_Load(); };
  HThread.Change = [this] { HThread_Change(); };
  BEdit.Click = [this] { BEdit_Click(); };
  BFertig.Click = [this] { BFertig_Click(); };
  BtDazu.Click = [this] { BtDazu_Click(); };
  BLoeschen.Click = [this] { BLoeschen_Click(); };
  BAktThread.Click = [this] { HThread.SetFocus(); };
}

void Ac::ApplyColours() {
  // "belegt" stands out in the third pair.
  kit::PaintRoles(*this, {{&BBelegt, kit::Role::kThird}});
}

void Ac::Form_Load() {
  ApplyColours();
  const RunSettings& app = vmconf::Settings();
  if (app.LanguageFile) {
    static const std::vector<std::string_view> keys = kit::CaptionKeys(kAcCaptions);
    kit::ApplyCaptions<Ac>(*this, kAcCaptions, app.LanguageFile->CaptionPass(keys, keys.size()));
  }

  const std::string path = app.VmDir + "THREAD.VM";
  if (vm::Files().Exists(path)) {
    if (vm::Status s = threads_.Open(path); !s.ok()) {
      show_error(s.message());
      RemoveThreads();
    }
  } else if (ask_create(prompt)) {
    if (vm::Status s = threads_.Create(path); !s.ok()) {
      show_error(s.message());
      RemoveThreads();
    }
  } else {
    RemoveThreads();
  }

  const AcHeaderFields& header = message;
  const bool missing[4] = {header.Bet.empty(), header.Abs.empty(), header.Mid.empty(), false};
  for (int n = 1; n <= 3; ++n) {
    if (missing[n - 1]) {
      ODazu(n).SetEnabled(false);
      ODazu(n).SetVisible(false);
    }
  }
  for (int n = 1; n <= 4; ++n) {
    if (ODazu(n).Enabled()) {
      ODazu(n).SetValue(true);
      break;
    }
  }

  if (ODazu(3).Enabled()) {
    // Opens on the first free slot, or on slot 50.
    ShowSlot();
    while (BBelegt.Visible() && HThread.Value() < kThreadSlots) {
      HThread.SetValue(HThread.Value() + 1);
    }
  }
}

void Ac::RemoveThreads() {
  ODazu(3).SetEnabled(false);
  ODazu(3).SetVisible(false);
  RThreads.SetVisible(false);
  BEdit.SetRow(6);
  BFertig.SetRow(6);
  SetHeight(kWithoutThreadsHeight);
}

void Ac::HThread_Change() { ShowSlot(); }

void Ac::ShowSlot() {
  const int n = HThread.Value();
  BAktThread.SetCaption(slot_prefix + vm::SignedText(n));
  std::string slot;
  BBelegt.SetVisible(ReadSlot(n, &slot) && SlotOccupied(slot));
}

bool Ac::ReadSlot(int n, std::string* slot) {
  if (!threads_.is_open()) return false;
  if (vm::Status s = threads_.ReadSlot(n, slot); !s.ok()) {
    show_error(s.message());
    return false;
  }
  return true;
}

bool Ac::WriteSlot(int n, const std::string& slot) {
  if (vm::Status s = threads_.WriteSlot(n, slot); !s.ok()) {
    if (!s.conflict()) {
      show_error(s.message());
      return false;
    }
    // Another program wrote THREAD.VM meanwhile: nothing was written, and
    // the slot is shown as the file holds it now, so the user decides again.
    show_error(s.message() + "\r\r" +
               "Der Thread wurde neu gelesen; wählen Sie noch einmal."_cp437);
    ShowSlot();
    return false;
  }
  return true;
}

void Ac::BEdit_Click() {
  const AcHeaderFields& header = message;
  const int n = HThread.Value();
  if (ODazu(3).Value() && BBelegt.Visible()) {
    ShowText("@HILFEBELEGTERTHREAD");
    HThread.SetFocus();
    return;
  }
  if (ODazu(1).Value()) {
    rule_ = QuotedRule(header.Bet, "Ωsm"_cp437);
  } else if (ODazu(2).Value()) {
    rule_ = QuotedRule(header.Abs, "Ωnm"_cp437);
  } else if (ODazu(3).Value()) {
    // The rule must not name a slot that was never written.
    if (!WriteSlot(n, NewThreadSlot(header.Mid))) return;
    rule_ = ThreadReference(n);
  } else {
    rule_.clear();
  }
  board_ = BoardForHeader(header.Emp);
  threads_.Close();
  UnloadForm();
}

void Ac::BFertig_Click() {
  threads_.Close();
  gave_up_ = true;
  ui::App().SetDesktopBlank();
  ui::App().End();
  UnloadForm();
}

void Ac::BtDazu_Click() {
  const int n = HThread.Value();
  if (!BBelegt.Visible()) {
    ShowText("@ACLEERHINZUFÜGEN"_cp437);
    return;
  }
  std::string slot;
  if (!ReadSlot(n, &slot)) return;
  switch (AddToSlot(slot, message.Mid)) {
    case AddResult::kFree:
      ShowText("@ACLEERHINZUFÜGEN"_cp437);
      return;
    case AddResult::kAlreadyThere:
      ShowText("@ACIDSCHONDA");
      return;
    case AddResult::kAdded:
      break;
  }
  if (!WriteSlot(n, slot)) return;
  if (!vmconf::Settings().Flags.KB) ShowText("@ACAUFGENOMMEN");
}

void Ac::BLoeschen_Click() {
  if (!WriteSlot(HThread.Value(), std::string(kSlotBytes, ' '))) return;
  BBelegt.SetVisible(false);
}

}  // namespace vmconf::rules
