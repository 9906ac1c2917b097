#pragma once
// The save prompt "Save": three buttons in a frame, no question text; the
// caller asks it before unsaved changes would be dropped (AskSave).

#include "vmconf/core/services.h"
#include "vmconf/ui/controls.h"

namespace vmconf {

class Save : public ui::Form {
 public:
  Save();

  // The button pressed; kDiscard until one was pressed.
  SaveAnswer Answer() const { return answer_; }

  ui::Frame Rahmen{*this};
  ui::CommandButton BSpeichern{Rahmen};
  ui::CommandButton BNichtSpeichern{Rahmen};
  ui::CommandButton BAbbruch{Rahmen};

 private:
  void Form_Load();
  void Choose(SaveAnswer answer);
  SaveAnswer answer_ = SaveAnswer::kDiscard;
};

// Shows the prompt modally and returns its answer; AskSave calls this.
SaveAnswer ShowSavePrompt();

}  // namespace vmconf
