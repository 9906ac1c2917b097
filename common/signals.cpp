#include "common/signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace vm {

namespace {

// Fixed slots, so the handler reads them without locks or allocation. A slot
// is free, being filled, or ready; the handler removes only ready ones.
constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

Slot g_slots[kSlots];
std::atomic<void (*)()> g_restorer{nullptr};

void OnSignal(int signal_number) {
  for (Slot& slot : g_slots) {
    if (slot.state.load() == kReady) ::unlink(slot.path);
  }
  if (void (*restore)() = g_restorer.load()) restore();
  ::_exit(128 + signal_number);
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // While one handler runs, the others wait: the temporaries are removed
  // once and the process ends with the first signal's status.
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal_number, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

void RegisterTemporary(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return;
  for (Slot& slot : g_slots) {
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kFilling)) {
      std::memcpy(slot.path, path, length + 1);
      slot.state.store(kReady);
      return;
    }
  }
}

void UnregisterTemporary(const char* path) {
  for (Slot& slot : g_slots) {
    int expected = kReady;
    if (slot.state.load() == kReady && std::strcmp(slot.path, path) == 0 &&
        slot.state.compare_exchange_strong(expected, kFilling)) {
      slot.path[0] = '\0';
      slot.state.store(kFree);
      return;
    }
  }
}

void SetTerminalRestorer(void (*restore)()) { g_restorer.store(restore); }

SignalBlock::SignalBlock() {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &block, &old_);
}

SignalBlock::~SignalBlock() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

}  // namespace vm
