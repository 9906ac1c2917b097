#pragma once
// Opening the Shuffler: the box choice, modal, on the program's VmDir and
// XpDir; returns when it has been closed. This is what start-up ("/SHUFF")
// and the main window's BShuffler call through vmconf::Openers().shuffler.

#include <functional>

namespace vmconf::shuffler {

// random: replaces the generator of the random draws (tests); empty for the
// generator seeded from the time of day.
void OpenShuffler(std::function<double()> random = {});

}  // namespace vmconf::shuffler
