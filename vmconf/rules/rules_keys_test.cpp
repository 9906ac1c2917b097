#include "vmconf/rules/rules_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "vmconf/rules/option_letters.h"

namespace vmconf::rules {
namespace {

bool InTable(const LanguageKeys& table, std::string_view key) {
  return std::find(table.keys().begin(), table.keys().end(), key) != table.keys().end();
}

// The rule dialog takes these keys from the letter tables at load, so a
// letter control added there must be added to the dialog's key table too.
TEST(RulesKeys, EveryLetterControlsKeysStandInTheRuleDialogsTable) {
  const LanguageKeys& table = Eddi2Keys();
  EXPECT_EQ(table.group(), "rules/eddi2");
  for (const LetterControl& c : kCheckBoxes) {
    EXPECT_TRUE(InTable(table, c.key)) << c.name << " " << c.key;
    EXPECT_TRUE(InTable(table, c.help_key)) << c.name << " " << c.help_key;
  }
  for (const LetterControl& c : kActions) {
    EXPECT_TRUE(InTable(table, c.key)) << c.name << " " << c.key;
    EXPECT_TRUE(InTable(table, c.help_key)) << c.name << " " << c.help_key;
  }
}

TEST(RulesKeys, TheFilterWindowsListTheirTables) {
  int rules_tables = 0;
  for (const LanguageKeys* t : RulesLanguageKeys()) {
    if (t->group().substr(0, 6) == "rules/") ++rules_tables;
  }
  EXPECT_EQ(rules_tables, 3);
}

}  // namespace
}  // namespace vmconf::rules
