// The shipped language files (the build joins the fragments of every window
// group into VMCONF.LNG) against the key tables of the code linked into this
// test: every key used is in the file, every key in the file is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/lang_keys.h"
#include "vmconf/core/language.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/edit/edit_keys.h"
#include "vmconf/rules/rules_keys.h"
#include "vmconf/shuffler/shuffler_keys.h"
#include "vmconf/stats/stats_keys.h"

using namespace vm::literals;

namespace vmconf {
namespace {

struct ShippedFile {
  const char* name;
  std::string path;
};

std::vector<ShippedFile> ShippedFiles() {
  return {{"de", std::string(VM_DATA_DIR) + "/VMCONF.LNG"},
          {"en", std::string(VM_DATA_DIR) + "/en/VMCONF.LNG"}};
}

std::string ReadFile(const std::string& path) {
  std::string contents;
  const vm::Status s = vm::Files().ReadAll(path, &contents);
  EXPECT_TRUE(s.ok()) << s.message();
  return contents;
}

// The key lines of a file in order (trimmed, in capitals).
std::vector<std::string> KeyLines(const Language& lang) {
  std::vector<std::string> keys;
  for (const std::string& line : lang.lines()) {
    if (!line.empty() && line[0] == '@') {
      std::string key = vm::UpperAscii(line);
      while (!key.empty() && key.back() == ' ') key.pop_back();
      keys.push_back(key);
    }
  }
  return keys;
}

// The tables of every window group of the program.
LanguageKeyTables AllLanguageKeys() {
  LanguageKeyTables all;
  for (const LanguageKeyTables& group :
       {CoreLanguageKeys(), rules::RulesLanguageKeys(), stats::StatsLanguageKeys(),
        edit::EditLanguageKeys(), shuffler::ShufflerLanguageKeys()}) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

std::map<std::string, std::string> UsedKeys() {
  std::map<std::string, std::string> used;  // key -> group
  for (const LanguageKeys* table : AllLanguageKeys()) {
    for (std::string_view key : table->keys()) used.emplace(std::string(key), std::string(table->group()));
  }
  return used;
}

// The fragment of a group: vmconf/lang/<lang>/NN_<group>.lng. A table's
// group is "<fragment>/<window>", e.g. "core/main" for 10_core.lng.
std::string FragmentOf(std::string_view group) {
  return std::string(group.substr(0, group.find('/')));
}

TEST(LanguageFile, EveryKeyUsedIsInTheFileAndEveryKeyInTheFileIsUsed) {
  const auto used = UsedKeys();
  ASSERT_FALSE(used.empty());
  std::set<std::string> fragments_with_tables;
  for (const auto& [key, group] : used) fragments_with_tables.insert(FragmentOf(group));
  for (const ShippedFile& f : ShippedFiles()) {
    const Language lang(ReadFile(f.path));
    const std::vector<std::string> lines = KeyLines(lang);
    const std::set<std::string> in_file(lines.begin(), lines.end());
    for (const auto& [key, group] : used) {
      EXPECT_TRUE(in_file.count(key)) << f.name << ": " << key << " (" << group << ") fehlt";
    }
    // A second entry of a key could never be looked up.
    std::set<std::string> seen;
    for (const std::string& key : lines) {
      EXPECT_TRUE(seen.insert(key).second) << f.name << ": " << key << " doppelt";
    }
    // Every key of a fragment whose group keeps a table must be used.
    std::vector<std::string> names;
    const std::string dir = std::string(VM_SOURCE_DIR) + "/vmconf/lang/" + f.name;
    ASSERT_TRUE(vm::Files().List(dir, &names).ok()) << dir;
    for (const std::string& name : names) {
      const size_t underscore = name.find('_');
      const size_t dot = name.rfind(".lng");
      if (underscore == std::string::npos || dot == std::string::npos) continue;
      const std::string fragment = name.substr(underscore + 1, dot - underscore - 1);
      if (!fragments_with_tables.count(fragment)) {
        std::printf("Hinweis: %s/%s hat keine Schluesseltabelle (vmconf/core/lang_keys.h)\n",
                    f.name, name.c_str());
        continue;
      }
      for (const std::string& key : KeyLines(Language(ReadFile(dir + "/" + name)))) {
        EXPECT_TRUE(used.count(key)) << f.name << "/" << name << ": " << key << " wird nirgends benutzt";
      }
    }
  }
}

TEST(LanguageFile, TheMainWindowsCaptionsComeFirst) {
  for (const ShippedFile& f : ShippedFiles()) {
    const Language lang(ReadFile(f.path));
    const auto captions = lang.CaptionPass(kMainCaptionKeys, kMainCaptionCount);
    std::set<std::string> keys;
    for (const auto& [key, text] : captions) keys.insert(key);
    EXPECT_EQ(keys.size(), kMainCaptionCount) << f.name;
    // The pass reads key and text in pairs: the first 33 keys of the file
    // must be exactly these, so that none is missed when it stops.
    const std::vector<std::string> lines = KeyLines(lang);
    ASSERT_GE(lines.size(), kMainCaptionCount);
    for (size_t i = 0; i < kMainCaptionCount; ++i) {
      EXPECT_NE(std::find(kMainCaptionKeys.begin(), kMainCaptionKeys.end(), lines[i]),
                kMainCaptionKeys.end())
          << f.name << ": " << lines[i] << " steht vor den Beschriftungen";
    }
  }
}

TEST(LanguageFile, ButtonsOfTheMainWindowHaveTheirOwnHotKeys) {
  for (const ShippedFile& f : ShippedFiles()) {
    const Language lang(ReadFile(f.path));
    std::set<char> letters;
    for (const char* key : {"@SPEICHERN", "@ENTE", "@SHUFFLER", "@STATISTIK"}) {
      const std::string text = lang.Lookup(key).text;
      const size_t amp = text.find('&');
      ASSERT_NE(amp, std::string::npos) << f.name << ": " << key;
      ASSERT_LT(amp + 1, text.size()) << f.name << ": " << key;
      const char letter = vm::UpperAscii(text.substr(amp + 1, 1))[0];
      EXPECT_TRUE(letters.insert(letter).second) << f.name << ": " << key << " &" << letter;
    }
    // The editor button is "&" + its file: no clash with the start of the
    // usual side files (TERMIN, TEARLINE, REPLYDAT, FILTER).
    for (char side : {'T', 'R', 'F'}) EXPECT_FALSE(letters.count(side)) << f.name << " " << side;
  }
}

// A caption without its "&", and the hot key it marks ("Alt+N"; empty
// without one).
std::pair<std::string, std::string> CaptionAndHotKey(const std::string& caption) {
  const size_t amp = caption.find('&');
  if (amp == std::string::npos || amp + 1 >= caption.size()) return {caption, ""};
  return {caption.substr(0, amp) + caption.substr(amp + 1),
          "Alt+" + vm::UpperAscii(caption.substr(amp + 1, 1))};
}

TEST(LanguageFile, ButtonHelpNamesTheButtonAndTheKeyItsCaptionMarks) {
  struct Row {
    const char* help;
    const char* caption;
  };
  // The help key of a button and the key of its caption: the help's first
  // line begins with the caption as the button shows it, and names its hot
  // key, if it names one.
  const Row rows[] = {
      {"@HILFEEINFÜGEN"_cp437.c_str(), "@EINFÜGEN"_cp437.c_str()}, {"@HILFELÖSCHEN"_cp437.c_str(), "@LÖSCHEN"_cp437.c_str()},
      {"@HILFEANLEGEN", "@BRETTANLEGEN"},    {"@HILFESPEICHERN", "@SPEICHERN"},
      {"@HILFEENDE", "@ENTE"},               {"@HILFEACFERTIG", "@ENTE"},
      {"@HILFESHUFFLER", "@SHUFFLER"},       {"@HILFESTATBUTTON", "@STATISTIK"},
  };
  // Help texts that name another button in quotes name it as it reads.
  const Row mentions[] = {{"@HILFELÖSCHEN"_cp437.c_str(), "@ENTE"}, {"@HILFELÖSCHEN"_cp437.c_str(), "@SPEICHERN"}};
  for (const ShippedFile& f : ShippedFiles()) {
    const Language lang(ReadFile(f.path));
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(f.name) + " " + r.help);
      const std::string help = lang.Lookup(r.help).text;
      const std::string first = help.substr(0, help.find('\r'));
      const auto [caption, hot_key] = CaptionAndHotKey(lang.Lookup(r.caption).text);
      EXPECT_EQ(first.rfind(caption, 0), 0u) << first << " / " << caption;
      if (first.find("Alt+") != std::string::npos) {
        EXPECT_NE(first.find(hot_key), std::string::npos) << first << " / " << hot_key;
      }
    }
    for (const Row& r : mentions) {
      SCOPED_TRACE(std::string(f.name) + " " + r.help);
      const std::string caption = CaptionAndHotKey(lang.Lookup(r.caption).text).first;
      EXPECT_NE(lang.Lookup(r.help).text.find("\"" + caption + "\""), std::string::npos) << caption;
    }
  }
}

TEST(LanguageFile, MainWindowLabelsLeaveAGapBeforeTheirFields) {
  // These labels end where their field begins: a caption that fills the
  // label runs into the value ("Box name:SONNENKISTE").
  const std::pair<const char*, size_t> labels[] = {{"@NAME", 9}, {"@BOXNAME", 9}, {"@ADRESSE", 9}};
  for (const ShippedFile& f : ShippedFiles()) {
    const Language lang(ReadFile(f.path));
    for (const auto& [key, width] : labels) {
      EXPECT_LT(lang.Lookup(key).text.size(), width) << f.name << ": " << key;
    }
  }
}

TEST(LanguageFile, CodePage437WithCrLfAndTextsThatFitTheHelpWindow) {
  for (const ShippedFile& f : ShippedFiles()) {
    const std::string bytes = ReadFile(f.path);
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n') {
        ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << f.name << ": LF ohne CR bei Byte " << i;
      }
    }
    // UTF-8 would show as two characters per umlaut ("Ã¤").
    EXPECT_EQ(bytes.find("\xC3\xA4"), std::string::npos) << f.name;
    EXPECT_EQ(bytes.find("\xC3\xBC"), std::string::npos) << f.name;
    const Language lang(bytes);
    for (const auto& [key, group] : UsedKeys()) {
      const LangText t = lang.Lookup(key);
      EXPECT_NE(t.text, kHelpfileCorrupt) << f.name << ": " << key;
      EXPECT_GT(t.lines, 0) << f.name << ": " << key << " ohne Text";
      EXPECT_LE(t.width, 76) << f.name << ": " << key;
      EXPECT_LE(t.lines, 18) << f.name << ": " << key;
    }
  }
  EXPECT_NE(ReadFile(ShippedFiles()[0].path).find("ü"_cp437), std::string::npos) << "kein ü (0x81)";
}

}  // namespace
}  // namespace vmconf
