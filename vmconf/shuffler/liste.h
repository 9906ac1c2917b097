#pragma once
// The pick list `Liste`: offers the items of a pick text and returns the one
// chosen, or "" when cancelled. Always modal.

#include <string>
#include <string_view>

#include "vmconf/shuffler/session.h"
#include "vmconf/ui/controls.h"

namespace vmconf::shuffler {

class Liste : public ui::Form {
 public:
  // title: what the list offers, in its outline's top line.
  Liste(const Session& session, std::string pick_text, std::string title = "");

  // The chosen item; "" until one was chosen (and after a cancel).
  const std::string& Choice() const { return choice_; }

  ui::ListBox LAuswahl{*this};
  ui::CommandButton BOk{*this};
  ui::CommandButton BAbbruch{*this};

 private:
  void Form_Load();
  void BOk_Click();
  void BAbbruch_Click();

  std::string pick_text_;
  std::string choice_;
};

// Shows Liste modally on the pick text, titled with the language text of
// title_key (built-in: fallback), and returns its answer.
std::string PickFromList(const Session& session, const std::string& pick_text,
                         std::string_view title_key = {}, std::string_view fallback = {});

}  // namespace vmconf::shuffler
