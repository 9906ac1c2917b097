#include "vmconf/edit/edit.h"

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/run.h"
#include "vmconf/core/lang_keys.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/edit/edit_keys.h"
#include "vmconf/ui/application.h"

namespace vmconf::edit {

using namespace vm::literals;

namespace {

const LanguageKeys kEditKeys("edit/edit", {"@SPEICHERN", "@ENTE", "@EDITIEREN", "@DATEIZUGROSS",
                                           "@DATEISAVED", "@HILFEEDITOR", "@HILFETKBRETT"});

constexpr char kBoardMark = "»"_cp437.view()[0];

}  // namespace

LanguageKeyTables EditLanguageKeys() { return {&kEditKeys}; }

std::string SideFileText(std::string_view file, bool appointment_mode, std::string* board) {
  std::string text;
  text.reserve(file.size() + file.size() / 16);
  size_t i = 0;
  while (i < file.size()) {
    size_t end = file.find_first_of("\r\n", i);
    size_t next;
    if (end == std::string_view::npos) {
      end = next = file.size();
    } else {
      next = end + ((file[end] == '\r' && end + 1 < file.size() && file[end + 1] == '\n') ? 2 : 1);
    }
    std::string_view line = file.substr(i, end - i);
    if (appointment_mode && !line.empty() && line[0] == kBoardMark) {
      if (board) *board = std::string(line.substr(1));
    } else {
      text.append(line);
      text.append("\r\n");
    }
    i = next;
  }
  return text;
}

std::string SideFileBytes(std::string_view text, std::string_view board) {
  std::string out;
  if (!board.empty()) {
    out += kBoardMark;
    out.append(board);
    out += "\r\n";
  }
  out.append(text);
  return out;
}

Edit::Edit() {
  Place(4, 3, 17, 74);
  SetCaption("Edit");
  const kit::Placement layout[] = {
      {&REditor, 0, 0, 17, 74, "VMConfEd - Editieren von"},
      {&RTextFeld, 0, 0, 15, 59, {}, 3},
      {&TEditor, 0, 0, 13, 57, {}, 1},
      {&BSpeichern, 0, 59, 3, 13, "&Speichern", 5},
      {&BEnde, 3, 59, 3, 13, "&Beenden", 2},
      {&BPaint, 6, 59, 9, 13, {}, 4},
      {&RTKBrett, 12, 59, 3, 13, "TK-Brett", 6},
      {&TTKBrett, 0, 0, 1, 11, {}, 7},
  };
  kit::LayOut(layout);
  TEditor.SetMultiLine(true);
  TEditor.SetScrollBars(ui::ScrollBars::kBoth);
  // Typing stops where the file would become too large to open again.
  TEditor.SetMaxLength(int(kMaxSideFileBytes));
  BEnde.SetCancel(true);
  kit::SetKeyLine(*this, {{"F1", kit::KeyWord::kHilfe}, {"Esc", kit::KeyWord::kEnde}});
  RTKBrett.SetVisible(false);

  Load = [this] { Form_Load(); };
  Unload = [this] { RemoveCloseRequest(this); };
  BSpeichern.Click = [this] { BSpeichern_Click(); };
  BEnde.Click = [this] { BEnde_Click(); };
  TEditor.Change = [this] { modified_ = true; };
  TTKBrett.Change = [this] { modified_ = true; };
  TTKBrett.KeyPress = [this](int& key) { TTKBrett_KeyPress(key); };
  // F1 shows the help when the key is released.
  const kit::Move help[] = {
      {&TEditor, nullptr, nullptr, "@HILFEEDITOR"},
      {&TTKBrett, nullptr, nullptr, "@HILFETKBRETT"},
  };
  kit::WireMoves(help, kit::kHelpOnRelease);
}

Edit::~Edit() { RemoveCloseRequest(this); }

void Edit::Open(bool appointment_file_mode) {
  te_mode_ = appointment_file_mode;
  Show(ui::kModeless);
}

void Edit::Form_Load() {
  SetCol(40 - Width() / 2);
  SetRow(ui::kScreenRows / 2 - Height() / 2);
  std::string title = "VMConfEd - Editieren von";
  if (Settings().LanguageFile) {
    BSpeichern.SetCaption(LookupText("@SPEICHERN").text);
    BEnde.SetCaption(LookupText("@ENTE").text);
    title = "VMConfEd - " + LookupText("@EDITIEREN").text;
  }
  kit::PaintRoles(*this, {{&REditor, kit::Role::kTitle}});

  const std::string path = EditorTarget();
  if (path.empty() || path == kEditorActive) {
    // No file named (a refused file emptied the target): an editor without
    // a file could only lose what is typed into it.
    UnloadForm();
    return;
  }
  appointment_ = path.find("TERMIN.TXT") != std::string::npos;
  std::string board, text;
  stamp_ = {};
  conflict_pending_ = false;
  if (vm::Files().Exists(path)) {
    std::uint64_t size = 0;
    vm::Status st = vm::Files().Size(path, &size);
    if (st.ok() && size > kMaxSideFileBytes) {
      ShowText("@DATEIZUGROSS");
      SetEditorTarget("");
      UnloadForm();
      return;
    }
    std::string file;
    if (st.ok()) st = ReadForEditing(path, &file, &stamp_, kMaxSideFileBytes);
    if (!st.ok()) {
      // An unreadable file is not edited: saving would replace what the
      // user cannot see.
      ShowMessage(st.message());
      SetEditorTarget(path);
      UnloadForm();
      return;
    }
    text = SideFileText(file, appointment_, &board);
  }
  TEditor.SetText(text);
  TTKBrett.SetText(board);
  RTKBrett.SetVisible(appointment_);
  path_ = path;
  SetEditorTarget(kEditorActive);
  AddCloseRequest(this, [this] { return RequestClose(); });
  REditor.SetCaption(title + " " + path_);
  modified_ = false;
  TEditor.SetFocus();
}

bool Edit::SaveFile() {
  // Atomic: the new content goes into a temporary file that replaces the old
  // one only when it is complete; a failed write leaves the old file as it was.
  // The file is replaced only while it is still what this window read or
  // last wrote (stamp_).
  // Where closing ends the program, seeing the other version means starting anew.
  const std::string reopen = te_mode_ ? ReopenProgramHint() : ReopenEditorHint();
  const SaveOutcome saved =
      SaveEditedFile(path_, SideFileBytes(TEditor.Text(), TTKBrett.Text()), &stamp_, reopen);
  if (saved == SaveOutcome::kConflict) conflict_pending_ = true;
  if (saved != SaveOutcome::kSaved) return false;
  conflict_pending_ = false;
  modified_ = false;
  return true;
}

void Edit::BSpeichern_Click() {
  if (SaveFile()) BEnde.SetFocus();
}

void Edit::BEnde_Click() {
  if (modified_) {
    switch (AskSave()) {
      case SaveAnswer::kSave:
        if (!SaveFile()) return;  // not saved: the changes stay in the window
        break;
      case SaveAnswer::kCancel:
        return;
      case SaveAnswer::kDiscard:
        if (conflict_pending_) ThisRun().UnsavedAfterConflict = true;
        break;
    }
  }
  if (!te_mode_) SetEditorTarget(path_);
  modified_ = false;
  UnloadForm();
}

bool Edit::RequestClose() {
  // The prompt has no text of its own: the window it asks for comes first.
  if (modified_) Show(ui::kModeless);
  BEnde_Click();
  return !Loaded();
}

void Edit::TTKBrett_KeyPress(int& key) {
  if (key == ui::kKeyReturn) {
    key = 0;
    TEditor.SetFocus();
  }
}

void OpenSideEditor(bool appointment_file_mode) {
  ThisRun().Modeless<Edit>().Open(appointment_file_mode);
}

}  // namespace vmconf::edit
