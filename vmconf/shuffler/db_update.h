#pragma once
// The progress window `DBUpdate` of the database update: started by the
// message list when it closes, it runs the update from its timer and closes
// itself shortly after.

#include "vmconf/shuffler/session.h"
#include "vmconf/shuffler/update.h"
#include "vmconf/ui/controls.h"

namespace vmconf::shuffler {

class DBUpdate : public ui::Form {
 public:
  explicit DBUpdate(Session& session);

  const UpdateResult& Result() const { return result_; }

  ui::Label BWarten{*this};
  ui::Label BDatenbank{*this};
  ui::FormTimer TShutdown{*this};

 private:
  void Form_Load();
  void TShutdown_Timer();

  Session& session_;
  UpdateResult result_;
};

}  // namespace vmconf::shuffler
