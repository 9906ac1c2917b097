#include "vmconf/core/openers.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "vmconf/core/run.h"

namespace vmconf {
namespace {

using RegisteredRequest = RunContext::RegisteredCloseRequest;

std::vector<RegisteredRequest>& Requests() { return ThisRun().close_requests; }

bool IsRegistered(const ui::Form* window) {
  const auto& requests = Requests();
  return std::any_of(requests.begin(), requests.end(),
                     [window](const RegisteredRequest& r) { return r.window == window; });
}

}  // namespace

WindowOpeners& Openers() { return ThisRun().openers; }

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
