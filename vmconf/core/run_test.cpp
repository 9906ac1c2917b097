#include "vmconf/core/run.h"

#include <gtest/gtest.h>

#include "vmconf/ui/application.h"
#include "vmconf/ui/memory_terminal.h"

namespace vmconf {
namespace {

namespace ui = vmconf::ui;

// A window that counts how many of its kind exist.
class Counted : public ui::Form {
 public:
  Counted() { ++alive; }
  ~Counted() override { --alive; }
  static inline int alive = 0;
};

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
  EXPECT_TRUE(ThisRun().close_requests.empty());
}

}  // namespace
}  // namespace vmconf
