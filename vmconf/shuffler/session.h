#pragma once
// What the Shuffler's windows share while the box choice is open: the
// directories, the current buffer, the captions that the other windows take
// over from the box choice, and the random numbers of the random draws.

#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "vmconf/ui/controls.h"

namespace vmconf::shuffler {

struct Session {
  std::string vm_dir;          // the program's own directory (work files, *.ORG)
  std::string xp_dir;          // CrossPoint's directory
  std::string current_buffer;  // the chosen box's ".PP" file
  // Captions of the box choice's BOk and BAbbruch.
  std::string ok_caption = "Ok";
  std::string cancel_caption = "Abbruch";
  // Replaces the generator (tests); empty: the generator below.
  std::function<double()> random_override;
  std::mt19937 generator;

  // Seeds the generator from the time of day (the box choice does this when
  // it loads).
  void SeedFromTimeOfDay();
  // A random number in [0, 1).
  double Random();
};

// A German message in a box with an OK button (file errors, damaged files).
void ShowMessage(const std::string& text);

}  // namespace vmconf::shuffler
