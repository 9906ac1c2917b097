#pragma once
// The message list `ShuffleIt`: the unsent board messages in the chosen
// box's outgoing buffer (personal mail is left out). Closing it carries the
// messages changed meanwhile into CrossPoint's message base (DBUpdate).

#include <string>

#include "vmconf/shuffler/session.h"
#include "vmconf/ui/controls.h"

namespace vmconf::shuffler {

class ShuffleIt : public ui::Form {
 public:
  explicit ShuffleIt(Session& session);

  ui::Frame Rahmen1{*this};
  ui::ListBox LMSGs{Rahmen1};
  ui::CommandButton BOk{Rahmen1};
  ui::CommandButton BAbbruch{Rahmen1};
  ui::Label BPaint{Rahmen1};
  ui::FormTimer TUnload{*this};

 private:
  void Form_Load();
  void Form_Unload();
  void BOk_Click();
  void BAbbruch_Click();
  void TUnload_Timer();
  void OpenChange();

  Session& session_;
};

}  // namespace vmconf::shuffler
