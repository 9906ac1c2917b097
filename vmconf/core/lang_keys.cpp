#include "vmconf/core/lang_keys.h"

#include <algorithm>

namespace vmconf {
namespace {

std::vector<const LanguageKeys*>& Registry() {
  static std::vector<const LanguageKeys*> registry;
  return registry;
}

}  // namespace

LanguageKeys::LanguageKeys(std::string_view group, std::initializer_list<std::string_view> keys)
    : group_(group), keys_(keys) {
  Registry().push_back(this);
}

LanguageKeys::~LanguageKeys() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<const LanguageKeys*>& AllLanguageKeys() { return Registry(); }

}  // namespace vmconf
