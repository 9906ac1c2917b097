#include "vmconf/core/openers.h"

namespace vmconf {

WindowOpeners& Openers() {
  static WindowOpeners openers;
  return openers;
}

}  // namespace vmconf
