#include "vmconf/core/run.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vmconf {
namespace {

RunContext*& Current() {
  static RunContext program_run;
  static RunContext* current = &program_run;
  return current;
}

using RegisteredRequest = RunContext::RegisteredCloseRequest;

std::vector<RegisteredRequest>& Requests() { return ThisRun().CloseRequests; }

bool IsRegistered(const ui::Form* window) {
  const auto& requests = Requests();
  return std::any_of(requests.begin(), requests.end(),
                     [window](const RegisteredRequest& r) { return r.window == window; });
}

}  // namespace

RunContext& ThisRun() { return *Current(); }

void RunContext::CloseWindows() {
  while (!modeless_.empty()) {
    // A window may still ask the run for its close request while it goes:
    // it leaves the list before it is destroyed.
    std::unique_ptr<ui::Form> window = std::move(modeless_.back());
    modeless_.pop_back();
    window.reset();
  }
}

ScopedRun::ScopedRun(ServiceHandlers services)
    : previous_(Current()), run_(std::make_unique<RunContext>()) {
  run_->Services = std::move(services);
  Current() = run_.get();
}

ScopedRun::~ScopedRun() {
  run_->CloseWindows();
  Current() = previous_;
}

const std::string& EditorTarget() { return ThisRun().EditorTag; }

void SetEditorTarget(const std::string& target) {
  RunContext& run = ThisRun();
  run.EditorTag = target;
  if (run.EditorTagListener) run.EditorTagListener(target);
}

void SetEditorTargetListener(std::function<void(const std::string&)> listener) {
  ThisRun().EditorTagListener = std::move(listener);
}

WindowOpeners& Openers() { return ThisRun().Openers; }

void AddCloseRequest(const ui::Form* window, CloseRequest request) {
  RemoveCloseRequest(window);
  Requests().push_back({window, std::move(request)});
}

void RemoveCloseRequest(const ui::Form* window) {
  std::erase_if(Requests(), [window](const RegisteredRequest& r) { return r.window == window; });
}

bool CloseOpenEditors() {
  // A window that closes removes its own entry: walk a copy, and skip one
  // that an earlier request took away with it.
  const std::vector<RegisteredRequest> asked = Requests();
  for (const RegisteredRequest& r : asked) {
    if (!IsRegistered(r.window)) continue;
    if (!r.request()) return false;
  }
  return true;
}

}  // namespace vmconf
