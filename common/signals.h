#pragma once
// Ending on a signal without leaving debris: SIGINT, SIGTERM and SIGHUP
// remove the temporaries the process registered (hidden files of the atomic
// writer, private work files), run the terminal restorer and end the
// process with status 128 + the signal's number. The file a temporary was
// to replace is never touched by the handler, so it stays whole.
//
// SIGXFSZ is ignored: a file-size limit (ulimit -f) then makes the write
// fail with EFBIG, which is reported like a full disk, instead of killing
// the process without a word.

#include <signal.h>

namespace vm {

// Installs the handlers; called first in every main.
void InstallSignalHandlers();

// Adds path to the names removed on a signal (the path is copied; at most a
// few dozen at a time, longer than PATH_MAX is ignored). Safe to call from
// several threads.
void RegisterTemporary(const char* path);
// Takes path off again (after it was renamed into place or removed).
void UnregisterTemporary(const char* path);

// restore is run by the handler before the process ends (nullptr: none). It
// must be async-signal-safe: write(2) escape sequences and tcsetattr, no
// stdio, no allocation.
void SetTerminalRestorer(void (*restore)());

// Blocks SIGINT, SIGTERM and SIGHUP for the calling thread while it lives,
// so a temporary is created and registered (or renamed and taken off) as
// one step.
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t old_;
};

}  // namespace vm
