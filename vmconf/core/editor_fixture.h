#pragma once
// What the tests of the two editors that stay open beside the main window
// (side-file and filter-file editor) share: ending the program from the main
// window while the editor is open, with or without a change, and each
// answer of the save prompt. A test names its editor kind; the steps and
// the checks are the same for both.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vmconf/core/save.h"
#include "vmconf/core/services.h"
#include "vmconf/core/vmc_main.h"
#include "vmconf/core/window_fixture.h"
#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf {

// One editor kind as the test of ending with it open sees it.
struct OpenEditorKind {
  std::string original;  // the file as the editor opens it
  std::string changed;   // the file once the change is saved
  std::function<void(const std::string& bytes)> write_file;
  std::function<std::string()> read_file;
  // Opens the editor on the file (the main window is shown) and returns it.
  std::function<ui::Form&()> open;
  // Presses the keys that change the text.
  std::function<void(ui::ScriptInput& input)> change;
  // The checks of an editor that stayed open with its change, and of one
  // that went with the program.
  std::function<void()> still_open;
  std::function<void()> gone = [] {};
  // Runs at the end of each row, after the editor was unloaded.
  std::function<void()> close = [] {};
};

// The main window's end button with the editor open: the save prompt comes
// up over the editor for a changed text, and its answer decides whether the
// program ends (saved, not saved) or stays with the changes (cancelled).
inline void ExpectEndingAsksForTheOpenEditorsChanges(WindowFixture& fixture, const OpenEditorKind& kind) {
  struct Row {
    bool change;
    char answer;  // hot key pressed in the prompt; 0: no prompt expected
    bool ended;
    bool saved;
  } rows[] = {
      {true, 's', true, true},
      {true, 'n', true, false},
      {true, 'a', false, false},
      {false, 0, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("answer ") + (r.answer ? r.answer : '-'));
    kind.write_file(kind.original);
    fixture.rec.shown.clear();
    int prompts = 0;
    ServiceHandlers real_prompt = fixture.rec.Handlers();
    real_prompt.ask_save = [&prompts] {
      ++prompts;
      return ShowSavePrompt();
    };
    ScopedServiceHandlers scoped(real_prompt);
    ui::HeadlessTerminal t;
    ui::Application a(t.screen, t.input, t.clock);
    VMCMain main;
    main.Show();
    ThisRun().Modified = false;
    ui::Form& editor = kind.open();
    ASSERT_TRUE(editor.Visible());

    bool prompt_over_editor = false;
    if (r.change) kind.change(t.input);
    t.input.Press(ui::kKeyF6, ui::kCtrlMask);  // over to the main window
    t.input.Then([&] { EXPECT_EQ(a.ActiveForm(), &main); });
    t.input.Press(ui::kKeyEscape);  // its end button
    if (r.answer != 0) {
      t.input.Then([&] {
        const std::vector<ui::Form*>& z = a.ZOrder();
        prompt_over_editor = z.size() >= 2 && z.back()->Caption() == "Save" && z[z.size() - 2] == &editor;
        a.Refresh();
        EXPECT_GE(t.screen.FindRow("Nicht speichern"), 0) << t.screen.Dump();
      });
      t.input.Alt(r.answer);
    }
    a.Run();

    EXPECT_EQ(prompts, r.answer != 0 ? 1 : 0);
    EXPECT_EQ(prompt_over_editor, r.answer != 0) << "the prompt comes up over the editor it asks for";
    EXPECT_EQ(a.Ended(), r.ended);
    EXPECT_EQ(kind.read_file(), r.saved ? kind.changed : kind.original);
    EXPECT_EQ(editor.Loaded(), !r.ended);
    EXPECT_EQ(main.Visible(), !r.ended);
    EXPECT_EQ(fixture.rec.shown, r.saved ? std::vector<std::string>{"@DATEISAVED"} : std::vector<std::string>{});
    if (r.ended) {
      kind.gone();
    } else {
      EXPECT_TRUE(editor.Visible());
      EXPECT_EQ(a.ActiveForm(), &editor);
      kind.still_open();
      EXPECT_EQ(EditorTarget(), kEditorActive);
    }
    editor.UnloadForm();
    kind.close();
  }
}

}  // namespace vmconf
