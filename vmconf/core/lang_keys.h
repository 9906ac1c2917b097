#pragma once
// Every window group lists the language keys that its code uses in tables,
// and one function of the group returns them all:
//
//   const LanguageKeys& AcKeys() {
//     static const LanguageKeys keys("rules/ac", kit::TableKeys(kAcCaptions, kAcHelp),
//                                    {"@ACIDSCHONDA"});  // the keys beyond the tables
//     return keys;
//   }
//   LanguageKeyTables RulesLanguageKeys() { return {&FilteredKeys(), &Eddi2Keys(), &AcKeys()}; }
//
// The language-file test (vmconf/core/e2e/) calls the function of every
// group and checks the shipped VMCONF.LNG against the union of the tables:
// every key used is in the file, and every key in the file is used by some
// table. A key used by two groups may stand in both tables.

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace vmconf {

class LanguageKeys {
 public:
  LanguageKeys(std::string_view group, std::initializer_list<std::string_view> keys)
      : group_(group), keys_(keys) {}
  // A window's keys made from its tables (captions first, then the rest).
  LanguageKeys(std::string_view group, std::vector<std::string_view> from_tables,
               std::initializer_list<std::string_view> more)
      : group_(group), keys_(std::move(from_tables)) {
    keys_.insert(keys_.end(), more.begin(), more.end());
  }
  LanguageKeys(const LanguageKeys&) = delete;
  LanguageKeys& operator=(const LanguageKeys&) = delete;

  // "<fragment>/<window>": the fragment of VMCONF.LNG that holds the texts.
  std::string_view group() const { return group_; }
  const std::vector<std::string_view>& keys() const { return keys_; }

 private:
  std::string_view group_;
  std::vector<std::string_view> keys_;
};

// The tables of one window group.
using LanguageKeyTables = std::vector<const LanguageKeys*>;

// The tables of the windows in core/ (the main window, the save question,
// the board picker and the board check), each defined beside its window.
extern const LanguageKeys kMainKeys;
extern const LanguageKeys kSaveKeys;
extern const LanguageKeys kF2Keys;
extern const LanguageKeys kBoardCheckKeys;
LanguageKeyTables CoreLanguageKeys();

}  // namespace vmconf
