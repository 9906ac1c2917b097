#pragma once
// The windows that start-up and the main window open, but that live in the
// feature folders (rules, stats, edit, shuffler). vmconf/main.cpp fills these
// in; core never includes a feature header, so dependencies point one way.
// An empty function means that window is not available: the caller then shows
// a short notice instead.

#include <functional>
#include <string>

namespace vmconf {

struct WindowOpeners {
  // Statistics dialog, modeless. options_file: empty for the interactive
  // dialog; the file named behind "/STATS:" for the unattended run.
  std::function<void(const std::string& options_file)> statistics;
  // The Shuffler's box choice, modal; returns when it has been closed.
  std::function<void()> shuffler;
  // Side-file editor on the main window's editor target (a path without
  // "|"), modeless. appointment_mode: started with "/TE".
  std::function<void(bool appointment_mode)> side_editor;
  // Filter-file editor on the editor target ("path|mode word"), modeless.
  std::function<void()> filter_editor;
};

// The one set of openers of this program run.
WindowOpeners& Openers();

}  // namespace vmconf
