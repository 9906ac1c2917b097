#pragma once
// Every window group lists the language keys that its code uses in one
// table, registered here at program start:
//
//   // in the window's .cpp file (a file that the program links anyway):
//   const vmconf::LanguageKeys kEddi2Keys("rules/eddi2", {"@HILFEEDDI2OK", "@DATEIZUGROSS"});
//
// The language-file test (vmconf/core/e2e/) checks the shipped VMCONF.LNG
// against the union of all tables: every key used is in the file, and every
// key in the file is used by some table. A key used by two groups may stand
// in both tables.

#include <initializer_list>
#include <string_view>
#include <vector>

namespace vmconf {

class LanguageKeys {
 public:
  LanguageKeys(std::string_view group, std::initializer_list<std::string_view> keys);
  ~LanguageKeys();
  LanguageKeys(const LanguageKeys&) = delete;
  LanguageKeys& operator=(const LanguageKeys&) = delete;

  std::string_view group() const { return group_; }
  const std::vector<std::string_view>& keys() const { return keys_; }

 private:
  std::string_view group_;
  std::vector<std::string_view> keys_;
};

// Every table registered in this program, in registration order.
const std::vector<const LanguageKeys*>& AllLanguageKeys();

}  // namespace vmconf
