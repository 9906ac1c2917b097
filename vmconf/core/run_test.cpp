#include "vmconf/core/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmconf/ui/form.h"

#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf {
namespace {

namespace ui = vmconf::ui;

// A window that counts how many of its kind exist.
class Counted : public ui::Form {
 public:
  // Counting here and in the destructor lets the test notice a destroyed window without touching
  // it through a dangling reference.
  Counted() { ++alive; }
  ~Counted() override { --alive; }
  static inline int alive = 0;
};

// A second kind shows that the lookup goes by type and not just by whether a window exists.
class Other : public ui::Form {};

TEST(RunContext, ModelessWindowsAreOnePerKindAndGoWithTheRun) {
  ui::HeadlessTerminal term;
  ui::Application app(term.screen, term.input, term.clock);
  ScopedRun before;
  ThisRun().VmDir = "/vor/";
  {
    ScopedRun run;
    EXPECT_EQ(ThisRun().VmDir, "") << "a fresh run starts empty";
    EXPECT_EQ(ThisRun().FindModeless<Counted>(), nullptr);
    Counted& first = ThisRun().Modeless<Counted>();
    EXPECT_EQ(&ThisRun().Modeless<Counted>(), &first) << "one window of a kind";
    EXPECT_NE(static_cast<ui::Form*>(&ThisRun().Modeless<Other>()),
              static_cast<ui::Form*>(&first));
    first.Show();
    EXPECT_TRUE(first.Loaded());
    Counted& again = ThisRun().RemakeModeless<Counted>();
    EXPECT_EQ(Counted::alive, 1) << "the remade window replaces the old one";
    EXPECT_EQ(ThisRun().FindModeless<Counted>(), &again);
    SetEditorTarget("REGELN.TXT|Filter");
    Openers().shuffler = [] {};
    AddCloseRequest(&again, [] { return true; });
  }
  EXPECT_EQ(Counted::alive, 0) << "the run's windows go with it";
  EXPECT_EQ(ThisRun().VmDir, "/vor/") << "the run before comes back";
  EXPECT_EQ(EditorTarget(), "");
  EXPECT_FALSE(Openers().shuffler);
  EXPECT_TRUE(ThisRun().CloseRequests.empty());
}


// Three windows registered in order; each request notes its letter and
// answers as the row says. A window that closes removes its own request, as
// the editors do when they unload.
TEST(CloseRequests, AskedInOrderUntilOneStaysOpen) {
  struct Row {
    std::vector<bool> closes;  // the answers of windows a, b, c
    std::string asked;
    bool all_closed;
    std::string still_registered;
  };
  const Row rows[] = {
      {{true, true, true}, "abc", true, ""},
      {{true, false, true}, "ab", false, "bc"},
      {{false, true, true}, "a", false, "abc"},
      {{true, true, false}, "abc", false, "c"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.closes));
    ui::Form windows[3];
    // The lambdas hold this copy by reference, so the second round can change the answers without
    // registering again.
    std::vector<bool> closes = r.closes;
    std::string asked;
    for (int i = 0; i < 3; ++i) {
      const ui::Form* window = &windows[i];
      AddCloseRequest(window, [&asked, &closes, window, i] {
        asked += static_cast<char>('a' + i);
        // The request removes itself while it is being asked, so CloseOpenEditors has to cope with
        // the list shrinking under it.
        if (closes[i]) RemoveCloseRequest(window);
        return bool(closes[i]);
      });
    }
    EXPECT_EQ(CloseOpenEditors(), r.all_closed);
    EXPECT_EQ(asked, r.asked);
    // The next end asks the windows left open, and only them.
    asked.clear();
    // In the second row a closed and b refused, so this round asks "bc".
    closes = {true, true, true};
    EXPECT_TRUE(CloseOpenEditors());
    EXPECT_EQ(asked, r.still_registered);
  }
}

TEST(CloseRequests, NoneRegisteredMeansClosed) { EXPECT_TRUE(CloseOpenEditors()); }

TEST(CloseRequests, AWindowClosedByAnEarlierRequestIsNotAsked) {
  ui::Form first, second;
  std::string asked;
  // Withdraws the second request before its turn; going through a plain copy of the list would
  // still ask it.
  AddCloseRequest(&first, [&] {
    asked += "first ";
    RemoveCloseRequest(&first);
    RemoveCloseRequest(&second);  // e.g. a dialog of the first window
    return true;
  });
  AddCloseRequest(&second, [&] {
    asked += "second ";
    return true;
  });
  EXPECT_TRUE(CloseOpenEditors());
  EXPECT_EQ(asked, "first ");
}

TEST(CloseRequests, RegisteringAgainReplacesAndRemovingAnUnknownWindowIsHarmless) {
  ui::Form window, unknown;
  int old_calls = 0, new_calls = 0;
  // Both requests refuse, so the counters show which of them was asked.
  AddCloseRequest(&window, [&] { return ++old_calls, false; });
  AddCloseRequest(&window, [&] { return ++new_calls, false; });
  RemoveCloseRequest(&unknown);
  EXPECT_FALSE(CloseOpenEditors());
  EXPECT_EQ(old_calls, 0);
  EXPECT_EQ(new_calls, 1);
  RemoveCloseRequest(&window);
  EXPECT_TRUE(CloseOpenEditors());
}

}  // namespace
}  // namespace vmconf
