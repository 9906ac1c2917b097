#pragma once
// The side-file editor "Edit": edits one of the filter's small text files
// (the ZeZivi include and exclude lists, REPLYDAT.TXT, TERMIN.TXT,
// TEARLINE.TXT) as a whole. The file is the main window's editor target when
// the window loads; for TERMIN.TXT the board of the appointment calendar,
// kept as a first line "»board", is edited in the field "TK-Brett".

#include <string>

#include "common/files.h"
#include "vmconf/ui/controls.h"

namespace vmconf::edit {

// Files larger than this are refused: the filter reads no more.
inline constexpr std::uint64_t kMaxSideFileBytes = 32000;

// The text of a side file as the editor shows it: every line (ended by
// CR LF, a lone LF or a lone CR, or by the end of the file) with CR LF behind
// it. In appointment mode a line beginning with "»" goes into *board
// (without the "»"; a later one replaces an earlier one) instead.
std::string SideFileText(std::string_view file, bool appointment_mode, std::string* board);

// What saving writes: "»" + board + CR LF first when board is not empty,
// then the text exactly as edited.
std::string SideFileBytes(std::string_view text, std::string_view board);

class Edit : public ui::Form {
 public:
  Edit();
  ~Edit() override;

  // Shows the window (modeless) on the editor target. appointment_file_mode:
  // started with "/TE", where closing ends the program and the target is not
  // handed back.
  void Open(bool appointment_file_mode);

  bool Modified() const { return modified_; }
  const std::string& Path() const { return path_; }
  bool AppointmentMode() const { return appointment_; }

  ui::Frame REditor{*this};
  ui::Frame RTextFeld{REditor};
  ui::TextBox TEditor{RTextFeld};
  ui::CommandButton BSpeichern{REditor};
  ui::CommandButton BEnde{REditor};
  ui::Label BPaint{REditor};
  ui::Frame RTKBrett{REditor};
  ui::TextBox TTKBrett{RTKBrett};

 private:
  void Form_Load();
  void BSpeichern_Click();
  void BEnde_Click();
  // The close request the main window makes before it ends the program:
  // the end button's logic, the window brought to the front when it asks.
  // True when the window closed.
  bool RequestClose();
  void TTKBrett_KeyPress(int& key);
  // Writes the file; false (with the reason shown) when that failed, and
  // then the old file is unchanged. The file is replaced only while it is
  // still what the window read or last saved: after another program changed
  // it nothing is written, the message says so, the text stays, and saving
  // again overwrites the other version deliberately.
  bool SaveFile();

  std::string path_;
  vm::FileStamp stamp_;  // what the file was when read or last saved
  bool conflict_pending_ = false;  // the last save was refused by a conflict
  bool appointment_ = false;
  bool te_mode_ = false;
  bool modified_ = false;
};

// The opener for Openers().side_editor: the one editor window of the run.
void OpenSideEditor(bool appointment_file_mode);

}  // namespace vmconf::edit
