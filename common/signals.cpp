#include "common/signals.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace vm {

// One registration: a temporary to remove, or an append to cut back. Nodes
// form a list that only grows (a node is pushed at its head before it is
// used and never freed), so the handler walks it without locks. A node is
// free, being filled, or ready; the handler acts only on ready ones.
struct SignalNode {
  enum State : int { kFree = 0, kFilling = 1, kReady = 2 };
  enum Kind : int { kTemporary, kAppend };
  std::atomic<int> state{kFilling};
  SignalNode* next = nullptr;
  int kind = kTemporary;
  char path[PATH_MAX] = {};  // the temporary; for an append the name removed when empty ("": none)
  int fd = -1;
  std::atomic<std::uint64_t> begin{0};
  std::atomic<std::uint64_t> end{0};
};

namespace {

std::atomic<SignalNode*> g_nodes{nullptr};
std::atomic<void (*)()> g_restorer{nullptr};

// A node in state kFilling for the caller: a free one again, or a new one.
SignalNode* TakeNode() {
  for (SignalNode* n = g_nodes.load(); n; n = n->next) {
    int expected = SignalNode::kFree;
    if (n->state.compare_exchange_strong(expected, SignalNode::kFilling)) return n;
  }
  SignalNode* n = new SignalNode();
  SignalNode* head = g_nodes.load();
  do {
    n->next = head;
  } while (!g_nodes.compare_exchange_weak(head, n));
  return n;
}

void CutBack(const SignalNode& n) {
  struct stat st;
  if (::fstat(n.fd, &st) != 0) return;
  const std::uint64_t begin = n.begin.load();
  const std::uint64_t end = n.end.load();
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (end <= begin || size != end) return;
  if (::ftruncate(n.fd, static_cast<off_t>(begin)) != 0) return;
  if (begin != 0 || n.path[0] == '\0') return;
  struct stat named;
  if (::lstat(n.path, &named) == 0 && named.st_ino == st.st_ino && named.st_dev == st.st_dev) {
    ::unlink(n.path);
  }
}

void OnSignal(int signal_number) {
  // Appends first: a cut needs the descriptor, not the temporaries.
  for (SignalNode* n = g_nodes.load(); n; n = n->next) {
    if (n->state.load() == SignalNode::kReady && n->kind == SignalNode::kAppend) CutBack(*n);
  }
  for (SignalNode* n = g_nodes.load(); n; n = n->next) {
    if (n->state.load() == SignalNode::kReady && n->kind == SignalNode::kTemporary) ::unlink(n->path);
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
  SignalNode* n = TakeNode();
  n->kind = SignalNode::kTemporary;
  n->fd = -1;
  std::memcpy(n->path, path, length + 1);
  n->state.store(SignalNode::kReady);
}

void UnregisterTemporary(const char* path) {
  for (SignalNode* n = g_nodes.load(); n; n = n->next) {
    int expected = SignalNode::kReady;
    if (n->state.load() == SignalNode::kReady && n->kind == SignalNode::kTemporary &&
        std::strcmp(n->path, path) == 0 &&
        n->state.compare_exchange_strong(expected, SignalNode::kFilling)) {
      n->path[0] = '\0';
      n->state.store(SignalNode::kFree);
      return;
    }
  }
}

void SetTerminalRestorer(void (*restore)()) { g_restorer.store(restore); }

void AppendGuard::Start(int fd, std::uint64_t begin, const char* remove_when_empty) {
  Stop();
  SignalNode* n = TakeNode();
  n->kind = SignalNode::kAppend;
  n->fd = fd;
  n->path[0] = '\0';
  if (remove_when_empty != nullptr) {
    const std::size_t length = std::strlen(remove_when_empty);
    if (length < PATH_MAX) std::memcpy(n->path, remove_when_empty, length + 1);
  }
  n->begin.store(begin);
  n->end.store(begin);
  n->state.store(SignalNode::kReady);
  node_ = n;
  begin_ = begin;
}

void AppendGuard::Reach(std::uint64_t end) {
  if (node_) node_->end.store(end);
}

void AppendGuard::Stop() {
  if (!node_) return;
  node_->state.store(SignalNode::kFilling);
  node_->fd = -1;
  node_->path[0] = '\0';
  node_->state.store(SignalNode::kFree);
  node_ = nullptr;
}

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
