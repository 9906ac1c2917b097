#pragma once
// The spellings of a header line that buffers of other programs use: the
// keyword in any letter case, blanks or TABs behind the colon. One table for
// the tests of every reader of header lines, so that each reads the same
// forms.

#include <string>
#include <string_view>
#include <vector>


namespace vm::testing {

struct HeaderForm {
  const char* name;
  enum class Case { kUpper, kLower, kMixed } letters;
  const char* behind_colon;  // what stands between the colon and the value
  // What a reader that keeps values untrimmed (the message generator) keeps
  // in front of the value: the separating blank is not part of it.
  const char* kept_untrimmed;

  // The line (without line end) for keyword ("EMP:") and value.
  std::string Line(std::string_view keyword, std::string_view value) const {
    std::string key(keyword);
    for (std::size_t i = 0; i < key.size(); ++i) {
      const char c = key[i];
      const bool small = letters == Case::kLower || (letters == Case::kMixed && i > 0);
      if (small && c >= 'A' && c <= 'Z') key[i] = static_cast<char>(c - 'A' + 'a');
    }
    return key + behind_colon + std::string(value);
  }
};

inline const std::vector<HeaderForm>& HeaderForms() {
  static const std::vector<HeaderForm> forms = {
      {"capitals, one blank", HeaderForm::Case::kUpper, " ", ""},
      {"small letters", HeaderForm::Case::kLower, " ", ""},
      {"mixed letters", HeaderForm::Case::kMixed, " ", ""},
      {"two blanks", HeaderForm::Case::kUpper, "  ", " "},
      {"a TAB", HeaderForm::Case::kUpper, "\t", ""},
      {"no blank", HeaderForm::Case::kUpper, "", ""},
      {"blanks and TABs, small letters", HeaderForm::Case::kLower, "\t \t", ""},
      {"a blank and a TAB", HeaderForm::Case::kMixed, " \t", "\t"},
  };
  return forms;
}

}  // namespace vm::testing
