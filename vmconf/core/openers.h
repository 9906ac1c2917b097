#pragma once
// The windows that start-up and the main window open, but that live in the
// feature folders (rules, stats, edit, shuffler). vmconf/main.cpp fills these
// in; core never includes a feature header, so dependencies point one way.
// An empty function means that window is not available: the caller then shows
// a short notice instead.

#include <functional>
#include <string>

namespace vmconf {

namespace ui {
class Form;
}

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

// Close requests of the editor windows that are open beside the main window
// (side-file and filter-file editor). An editor registers its request while
// it is loaded; the main window asks every one before it ends the program, so
// that no unsaved edit goes without the save prompt.
//
// A request runs the window's own end button: true when the window closed
// (nothing changed, saved, or its changes dropped by the user), false when it
// stays open (the user cancelled the prompt, or saving failed).
using CloseRequest = std::function<bool()>;

// Registers the request of `window`, replacing an earlier one of it.
void AddCloseRequest(const ui::Form* window, CloseRequest request);
// Removes it (when the window unloads or goes away); unknown windows are
// ignored.
void RemoveCloseRequest(const ui::Form* window);
// Asks the registered windows to close, in the order they registered, and
// stops at the first one that stays open: false then. True when every one
// closed, or none is registered.
bool CloseOpenEditors();

}  // namespace vmconf
