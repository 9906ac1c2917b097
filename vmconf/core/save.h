#pragma once
// The save prompt "Save": three buttons in a frame, no question text; the
// caller asks it before unsaved changes would be dropped (AskSave).

#include "vmconf/ui/controls.h"

namespace vmconf {

class Save : public ui::Form {
 public:
  Save();

  // 1 = save, 2 = do not save, 3 = cancel; 2 until a button was pressed.
  int Answer() const { return answer_; }

  ui::Frame Rahmen{*this};
  ui::CommandButton BSpeichern{Rahmen};
  ui::CommandButton BNichtSpeichern{Rahmen};
  ui::CommandButton BAbbruch{Rahmen};

 private:
  void Form_Load();
  void Choose(int answer);
  int answer_ = 2;
};

// Shows the prompt modally and returns its answer; AskSave calls this.
int ShowSavePrompt();

}  // namespace vmconf
