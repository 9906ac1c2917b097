#include "vmconf/core/save.h"

namespace vmconf {

// The window itself comes with the window layer; until then: do not save.
int ShowSavePrompt() { return 2; }

}  // namespace vmconf
