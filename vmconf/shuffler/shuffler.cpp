#include "vmconf/shuffler/shuffler.h"

#include "vmconf/core/run.h"
#include "vmconf/shuffler/auswahl.h"
#include "vmconf/shuffler/session.h"
#include "vmconf/ui/application.h"

namespace vmconf::shuffler {

void OpenShuffler(std::function<double()> random) {
  Session session;
  session.vm_dir = vmconf::Settings().VmDir;
  session.xp_dir = vmconf::Settings().XpDir;
  session.random_override = std::move(random);
  Auswahl auswahl(session);
  auswahl.Show(ui::kModal);
}

}  // namespace vmconf::shuffler
