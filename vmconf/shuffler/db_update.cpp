#include "vmconf/shuffler/db_update.h"

#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/core/window_kit.h"
#include "vmconf/ui/application.h"

namespace vmconf::shuffler {

// The first tick runs the update, the second (seen by its longer interval)
// closes the window.
constexpr int kFirstTick = 100;
constexpr int kClosingTick = 150;
// The progress label is drawn every so many records (and at the end).
constexpr std::uint64_t kRedrawEvery = 64;

DBUpdate::DBUpdate(Session& session) : session_(session) {
  Place(9, 22, 4, 37);
  const kit::Placement layout[] = {
      {&BWarten, 0, 1, 1, 35, "Bitte warten..."},
      {&BDatenbank, 2, 1, 1, 35},
  };
  kit::LayOut(layout);
  Load = [this] { Form_Load(); };
  TShutdown.Timer = [this] { TShutdown_Timer(); };
}

void DBUpdate::Form_Load() {
  kit::PaintRoles(*this);
  if (vmconf::Settings().LanguageFile) BWarten.SetCaption(LookupText("@BITTEWARTEN").text);
  BDatenbank.SetCaption("");
  TShutdown.SetInterval(kFirstTick);
  TShutdown.SetEnabled(true);
}

void DBUpdate::TShutdown_Timer() {
  TShutdown.SetEnabled(false);
  if (TShutdown.Interval() == kClosingTick) {
    UnloadForm();
    return;
  }
  result_ = UpdateDatabase(session_.xp_dir, session_.vm_dir, session_.current_buffer,
                           [this](std::uint64_t visited) {
                             BDatenbank.SetCaption(UpdateProgressText(visited));
                             if (visited % kRedrawEvery == 0) ui::App().Refresh();
                           });
  ui::App().Refresh();
  if (result_.outcome == UpdateOutcome::kDamagedDb) {
    ui::MsgBox(result_.message, ui::kOkOnly, "");
  } else if (result_.outcome == UpdateOutcome::kFailed) {
    ShowMessage(result_.message);
  }
  for (const std::string& notice : result_.notices) ShowMessage(notice);
  TShutdown.SetInterval(kClosingTick);
  TShutdown.SetEnabled(true);
}

}  // namespace vmconf::shuffler
