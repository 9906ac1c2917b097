#include "vmconf/core/run.h"

#include <utility>

namespace vmconf {
namespace {

RunContext*& Current() {
  static RunContext program_run;
  static RunContext* current = &program_run;
  return current;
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
  run_->services = std::move(services);
  Current() = run_.get();
}

ScopedRun::~ScopedRun() {
  run_->CloseWindows();
  Current() = previous_;
}

const std::string& EditorTarget() { return ThisRun().editor_target; }

void SetEditorTarget(const std::string& target) {
  RunContext& run = ThisRun();
  run.editor_target = target;
  if (run.editor_target_listener) run.editor_target_listener(target);
}

void SetEditorTargetListener(std::function<void(const std::string&)> listener) {
  ThisRun().editor_target_listener = std::move(listener);
}

}  // namespace vmconf
