/*
 * Keeps the program-wide state and the editor target in function-local statics, which are built at
 * first use and so do not depend on the initialisation order of other files.
 */
#include "vmconf/core/app.h"

#include <utility>

namespace vmconf {
namespace {

std::string& Target() {
  static std::string target;
  return target;
}

std::function<void(const std::string&)>& TargetListener() {
  static std::function<void(const std::string&)> listener;
  return listener;
}

}  // namespace

AppState& App() {
  static AppState state;
  return state;
}

ScopedAppState::ScopedAppState(AppState state)
    : saved_(std::move(App())), saved_target_(Target()) {
  App() = std::move(state);
  // Cleared directly, not through SetEditorTarget, so the listener is not called.
  Target().clear();
}

ScopedAppState::~ScopedAppState() {
  App() = std::move(saved_);
  Target() = saved_target_;
}

const std::string& EditorTarget() { return Target(); }

void SetEditorTarget(const std::string& target) {
  Target() = target;
  if (TargetListener()) TargetListener()(target);
}

void SetEditorTargetListener(std::function<void(const std::string&)> listener) {
  TargetListener() = std::move(listener);
}

}  // namespace vmconf
