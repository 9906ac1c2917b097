#pragma once
// The box choice `Auswahl`: the FidoNet boxes that have an outgoing buffer.
// It opens the message list for the chosen box; with one box it goes there
// at once.

#include <vector>

#include "vmconf/shuffler/lists.h"
#include "vmconf/shuffler/session.h"
#include "vmconf/ui/controls.h"

namespace vmconf::shuffler {

class Auswahl : public ui::Form {
 public:
  explicit Auswahl(Session& session);

  ui::Frame Rahmen1{*this};
  ui::ListBox LBoxen{Rahmen1};
  ui::CommandButton BOk{Rahmen1};
  ui::CommandButton BAbbruch{Rahmen1};
  ui::Label BPaint{Rahmen1};
  ui::FormTimer TUnload{*this};

 private:
  void Form_Load();
  void BOk_Click();
  void BAbbruch_Click();
  void TUnload_Timer();
  void OpenMessages();

  Session& session_;
  std::vector<Box> boxes_;
};

}  // namespace vmconf::shuffler
