#include "vmconf/shuffler/liste.h"

#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/shuffler/lists.h"

namespace vmconf::shuffler {

Liste::Liste(const Session& session, std::string pick_text, std::string title)
    : pick_text_(std::move(pick_text)) {
  Place(5, 18, 15, 46);
  SetCaption(std::move(title));
  const kit::Placement layout[] = {
      {&LAuswahl, 1, 1, 10, 44},
      {&BOk, 12, 6, 3, 15, session.ok_caption},
      {&BAbbruch, 12, 25, 3, 15, session.cancel_caption},
  };
  kit::LayOut(layout);
  BOk.SetDefault(true);
  BAbbruch.SetCancel(true);
  kit::SetKeyLine(*this, {{"Esc", kit::KeyWord::kAbbruch}});
  Load = [this] { Form_Load(); };
  BOk.Click = [this] { BOk_Click(); };
  LAuswahl.DblClick = [this] { BOk_Click(); };
  BAbbruch.Click = [this] { BAbbruch_Click(); };
}

void Liste::Form_Load() {
  kit::PaintRoles(*this);
  LAuswahl.Clear();
  for (std::string& item : SplitPickText(pick_text_)) LAuswahl.AddItem(std::move(item));
  if (LAuswahl.ListCount() > 0) LAuswahl.SetListIndex(0);
  choice_.clear();
  LAuswahl.SetFocus();
}

void Liste::BOk_Click() {
  const int index = LAuswahl.ListIndex();
  // A negative index means that no row is selected, as with an empty pick text; the answer is then
  // the same as after a cancel.
  choice_ = index >= 0 ? LAuswahl.List(index) : std::string();
  UnloadForm();
}

void Liste::BAbbruch_Click() {
  choice_.clear();
  UnloadForm();
}

std::string PickFromList(const Session& session, const std::string& pick_text,
                         std::string_view title_key, std::string_view fallback) {
  Liste liste(session, pick_text, title_key.empty() ? std::string(fallback) : TextOr(title_key, fallback));
  liste.Show(ui::kModal);
  return liste.Choice();
}

}  // namespace vmconf::shuffler
