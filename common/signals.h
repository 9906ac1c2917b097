#pragma once
// Ending on a signal without leaving debris: SIGINT, SIGTERM and SIGHUP
// cut back the appends in progress, remove the temporaries the process
// registered (hidden files of the atomic writer, private work files), run
// the terminal restorer and end the process with status 128 + the signal's
// number. The file a temporary was to replace is never touched by the
// handler, so it stays whole; a file appended to ends where it ended before
// the entry in progress began, or behind a whole entry.
//
// The handler only reads what was registered before it ran and calls
// fstat, ftruncate, lstat, unlink and _exit: it allocates nothing. There is
// no fixed number of registrations; each takes a node that is allocated at
// registration (outside the handler) and reused after it is taken off.
//
// SIGXFSZ is ignored: a file-size limit (ulimit -f) then makes the write
// fail with EFBIG, which is reported like a full disk, instead of killing
// the process without a word.

#include <signal.h>

#include <cstdint>

namespace vm {

// Installs the handlers; called first in every main.
void InstallSignalHandlers();

// Adds path to the names removed on a signal (the path is copied; a path
// longer than PATH_MAX is ignored). Safe to call from several threads.
void RegisterTemporary(const char* path);
// Takes path off again (after it was renamed into place or removed).
void UnregisterTemporary(const char* path);

// restore is run by the handler before the process ends (nullptr: none). It
// must be async-signal-safe: write(2) escape sequences and tcsetattr, no
// stdio, no allocation.
void SetTerminalRestorer(void (*restore)());

struct SignalNode;

// An append in progress on an open descriptor: while it is started, a
// signal cuts the file back to begin, but only when the file still ends at
// end (nothing was appended behind our bytes; the rule of File::CutBack).
// The writer updates end with the signals blocked (SignalBlock), so the
// handler never sees a write of ours half counted; a thread whose signals
// are blocked anyway (the worker pool's) may be caught between its write
// and its update, and then nothing is cut.
class AppendGuard {
 public:
  AppendGuard() = default;
  ~AppendGuard() { Stop(); }
  AppendGuard(const AppendGuard&) = delete;
  AppendGuard& operator=(const AppendGuard&) = delete;

  // Watches fd from begin on (nothing of ours is there yet: end = begin).
  // remove_when_empty: a file this process made for the entry; when the
  // cut leaves it empty and the name still names it, the name goes too
  // (nullptr: never). The path is copied.
  void Start(int fd, std::uint64_t begin, const char* remove_when_empty = nullptr);
  // Our bytes now reach up to end.
  void Reach(std::uint64_t end);
  // Nothing is cut any more (the entry is whole, or can no longer be cut).
  void Stop();
  bool active() const { return node_ != nullptr; }
  std::uint64_t begin() const { return begin_; }

 private:
  SignalNode* node_ = nullptr;
  std::uint64_t begin_ = 0;
};

// Blocks SIGINT, SIGTERM and SIGHUP for the calling thread while it lives,
// so a temporary is created and registered (or renamed and taken off) as
// one step, and an append's bookkeeping follows its write.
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
