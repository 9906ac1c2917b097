#pragma once
// The save prompt "Save": three buttons, "&Speichern", "&Nicht speichern",
// "&Abbruch" (captions from the language file when there is one).

namespace vmconf {

// Shows the prompt modally and returns 1 (save), 2 (do not save) or
// 3 (cancel); AskSave calls this.
int ShowSavePrompt();

}  // namespace vmconf
