#include "vmconf/shuffler/change.h"

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/fido_lines.h"
#include "vmconf/shuffler/liste.h"
#include "vmconf/shuffler/lists.h"
#include "vmconf/shuffler/shuffle.h"
#include "vmconf/ui/application.h"

namespace vmconf::shuffler {

using namespace vm::literals;

namespace {

constexpr std::string_view kTearlineFile = "TEARLINE.TXT";

}  // namespace

Change::Change(Session& session, std::string entry)
    : session_(session), entry_(std::move(entry)) {
  Place(0, 2, 25, 76);
  const kit::Placement layout[] = {
      {&Rahmen1, 0, 0, 25, 76, "VM Shuffler Deluxe :)"},
      {&TMSG, 0, 0, 17, 74},
      {&BPaint1, 17, 0, 1, 12, "Tearline..."},
      {&TTearline, 17, 12, 1, 38},
      {&BTAusDatei, 17, 51, 1, 11, "aus Datei"},
      {&BTZufall, 17, 63, 1, 11, "zufällig"_cp437},
      {&BPaint0, 18, 0, 1, 12, "Origin..."},
      {&TOrigin, 18, 12, 1, 38},
      {&BOAusDatei, 18, 51, 1, 11, "aus Datei"},
      {&BOZufall, 18, 63, 1, 11, "zufällig"_cp437},
      {&BOk, 20, 20, 3, 16},
      {&BAbbruch, 20, 38, 3, 16},
      {&BPaint2, 19, 0, 1, 74},
      {&BPaint3, 17, 50, 2, 1},
      {&BPaint4, 17, 62, 2, 1},
      {&BPaint5, 20, 0, 3, 20},
      {&BPaint6, 20, 54, 3, 20},
  };
  kit::LayOut(layout);
  TMSG.SetMultiLine(true);
  TMSG.SetLocked(true);
  TMSG.SetScrollBars(ui::ScrollBars::kVertical);
  TTearline.SetMaxLength(static_cast<int>(kTearlineMax));
  TOrigin.SetMaxLength(static_cast<int>(kOriginTypedMax));
  BOk.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kAbbruch}});

  Load = [this] { Form_Load(); };
  // The message moves on with Enter alone (its arrows scroll it); every
  // key acts on the press, with any shift key held.
  const kit::Move message_moves[] = {{&TMSG, &TTearline, nullptr, "@HILFEMSGLISTER"}};
  kit::WireMoves(message_moves, kit::kBoxMovesAnyShift);
  const kit::Move field_moves[] = {
      {&TTearline, &TOrigin, &TMSG, "@HILFETEARLINE"},
      {&TOrigin, &BOk, &TTearline, "@HILFEORIGIN"},
  };
  kit::WireMoves(field_moves, kit::MoveKeys{.any_shift = true});
  TTearline.Change = [this] { modified_ = modified_ || !loading_; };
  TOrigin.Change = [this] { modified_ = modified_ || !loading_; };
  BTAusDatei.Click = [this] { BTAusDatei_Click(); };
  BTZufall.Click = [this] { BTZufall_Click(); };
  BOAusDatei.Click = [this] { BOAusDatei_Click(); };
  BOZufall.Click = [this] { BOZufall_Click(); };
  BOk.Click = [this] { BOk_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
  kit::HelpOnF1(BTAusDatei, "@HILFETAUSDATEI");
  kit::HelpOnF1(BTZufall, "@HILFETZUFFI");
  kit::HelpOnF1(BOAusDatei, "@HILFEOAUSDATEI");
  kit::HelpOnF1(BOZufall, "@HILFEOZUFFI");
}

void Change::SetCaptionsFromLanguageFile() {
  const auto& language = vmconf::Settings().LanguageFile;
  if (!language) return;
  for (const auto& [key, text] :
       language->CaptionPass({"@TEARL", "@ORIGIN", "@AUSDATEI", "@ZUFALL"}, 4)) {
    if (key == "@TEARL") {
      BPaint1.SetCaption(text);
    } else if (key == "@ORIGIN") {
      BPaint0.SetCaption(text);
    } else if (key == "@AUSDATEI") {
      BTAusDatei.SetCaption(text);
      BOAusDatei.SetCaption(text);
    } else if (key == "@ZUFALL") {
      BTZufall.SetCaption(text);
      BOZufall.SetCaption(text);
    }
  }
}

void Change::Form_Load() {
  // Must stand before the fields are filled, or their Change handlers would report an edit and OK
  // would rewrite an untouched message.
  loading_ = true;
  SetCaptionsFromLanguageFile();
  BOk.SetCaption(session_.ok_caption);
  BAbbruch.SetCaption(session_.cancel_caption);
  kit::PaintRoles(*this);
  mid_ = MidOfEntry(entry_);

  BufferMessage message;
  std::string shown;
  bool found = false;
  const vm::Status status = ReadMessageTail(session_.current_buffer, mid_, kShownBodyBytes,
                                            &message, &shown, &found);
  // A failed read is reported, but the window still opens.
  if (!status.ok()) ShowMessage(status.message());
  TMSG.SetText(shown);
  // Tearline and origin are taken from the same tail that TMSG shows, not from a second read of
  // the buffer.
  const ShownLines lines = ShownFidoLines(shown);
  TTearline.SetText(lines.tearline);
  TOrigin.SetText(lines.origin);
  modified_ = false;
  loading_ = false;
  TMSG.SetFocus();
}

void Change::BTAusDatei_Click() {
  const std::string path = vm::JoinPath(session_.vm_dir, kTearlineFile);
  if (!vm::Files().Exists(path)) {
    ShowText("@TONOTEARLINETXT");
    return;
  }
  std::string pick;
  bool too_big = false;
  const vm::Status status = ReadPickText(path, PickLimit::kTearline, &pick, &too_big);
  if (!status.ok()) {
    ShowMessage(status.message());
    return;
  }
  if (too_big) ShowText("@DATEIZUGROSS");
  if (pick.empty()) {
    ShowText("@TONOTEARLINETXT");
    TTearline.SetText("");
    return;
  }
  const std::string chosen = PickFromList(session_, pick, "@WAHLTEARLINE", "Tearline wählen"_cp437);
  if (!chosen.empty()) TTearline.SetText(chosen);
}

// Gives false both for a read error, which is reported here, and for a file without lines, which
// the caller reports. *line is set only when the result is true.
bool Change::RandomLine(const std::string& path, std::string* line) {
  std::vector<std::string> lines;
  const vm::Status status = ReadTextLines(path, &lines);
  if (!status.ok()) {
    ShowMessage(status.message());
    return false;
  }
  // Must come before the draw, which needs at least one line. RandomLineNumber counts from 1,
  // hence the - 1 in the index: with five lines, number 5 is lines[4].
  if (lines.empty()) return false;
  *line = lines[RandomLineNumber(session_.Random(), lines.size()) - 1];
  return true;
}

void Change::BTZufall_Click() {
  const std::string path = vm::JoinPath(session_.vm_dir, kTearlineFile);
  std::string line;
  if (!vm::Files().Exists(path)) {
    ShowText("@TONOTEARLINETXT");
  } else if (RandomLine(path, &line)) {
    TTearline.SetText(line);
  } else {
    // An empty file has no line to draw.
    ShowText("@TONOTEARLINETXT");
  }
}

std::string Change::ChooseOriginFile() {
  std::string names;
  for (const std::string& name : OriginFiles(session_.vm_dir)) names += name + kPickSeparator;
  if (names.empty()) {
    ShowText("@TONOORG");
    return {};
  }
  const std::string chosen = PickFromList(session_, names, "@WAHLORGDATEI", "Origin-Datei wählen"_cp437);
  return chosen.empty() ? std::string() : vm::JoinPath(session_.vm_dir, chosen);
}

void Change::BOAusDatei_Click() {
  while (!ui::App().Ended()) {
    const std::string path = ChooseOriginFile();
    if (path.empty()) return;
    std::string pick;
    bool too_big = false;
    const vm::Status status = ReadPickText(path, PickLimit::kOrigin, &pick, &too_big);
    if (!status.ok()) {
      ShowMessage(status.message());
      return;
    }
    if (too_big) ShowText("@DATEIZUGROSS");
    if (pick.empty()) {
      ShowText("@TONOORG");
      TOrigin.SetText("");
      return;
    }
    const std::string chosen = PickFromList(session_, pick, "@WAHLORIGIN", "Origin wählen"_cp437);
    if (!chosen.empty()) {
      TOrigin.SetText(chosen);
      return;
    }
    // A cancelled line choice goes back to the choice of the file.
  }
}

// Asks for the file once; there is no line choice from which to come back to it.
void Change::BOZufall_Click() {
  const std::string path = ChooseOriginFile();
  if (path.empty()) return;
  std::string line;
  if (RandomLine(path, &line)) {
    TOrigin.SetText(line);
  } else {
    ShowText("@TONOORG");
  }
}

void Change::BOk_Click() {
  // Without an edit the buffer is not touched and the window just closes.
  if (modified_) {
    RewriteResult result;
    const vm::Status status = RewriteBuffer(
        {session_.current_buffer, session_.vm_dir, mid_, TTearline.Text(), TOrigin.Text()},
        &result);
    if (!status.ok()) ShowMessage(status.message());
    // The buffer changed meanwhile: the dialog stays with the user's texts,
    // so that OK tries again on the buffer as it is now.
    if (status.conflict()) {
      // modified_ is still true here, so the next OK runs the rewrite again with the same MID and
      // the texts then in the fields.
      BOk.SetFocus();
      return;
    }
  }
  UnloadForm();
}

// Nothing has been written before OK, so closing the window is enough to drop the edits.
void Change::BAbbruch_Click() { UnloadForm(); }

}  // namespace vmconf::shuffler
