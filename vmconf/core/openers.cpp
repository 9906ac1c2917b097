#include "vmconf/core/openers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vmconf {
namespace {

struct RegisteredRequest {
  const ui::Form* window;
  CloseRequest request;
};

std::vector<RegisteredRequest>& Requests() {
  static std::vector<RegisteredRequest> requests;
  return requests;
}

bool IsRegistered(const ui::Form* window) {
  const auto& requests = Requests();
  return std::any_of(requests.begin(), requests.end(),
                     [window](const RegisteredRequest& r) { return r.window == window; });
}

}  // namespace

WindowOpeners& Openers() {
  static WindowOpeners openers;
  return openers;
}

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
