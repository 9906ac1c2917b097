#include "vmconf/core/board_picker.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/ui/ui.h"
#include "vmconf/xpbase/xpbase_writer.h"

namespace vmconf {
namespace {

namespace ui = vmconf::ui;

// run_ is declared after recorded_, whose handlers it uses, and app_ after term_, whose parts it
// is built on, so each is destroyed before what it depends on.
class F2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<ScopedRun>(recorded_.Handlers());
    // The slash is needed because the file name is appended to XpDir directly.
    ThisRun().XpDir = dir_.path() + "/";
  }

  void WriteBoards(const std::vector<std::string>& fields) {
    xp::XpBaseFixture base;
    for (const std::string& field : fields) base.AddBoard(field);
    ASSERT_TRUE(base.WriteBoardsTo(dir_.path()).ok());
  }

  vm::TempDir dir_;
  RecordedServices recorded_;
  std::unique_ptr<ScopedRun> run_;
  ui::HeadlessTerminal term_;
  ui::Application app_{term_.screen, term_.input, term_.clock};
};

TEST_F(F2Test, EnterWithoutMovingReturnsTheFirstBoard) {
  // The picker opens on its first entry, so Enter at once chooses a board
  // instead of emptying the field it fills.
  WriteBoards({"A/TEST", "A/ALPHA"});
  term_.input.Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/ALPHA");
  EXPECT_FALSE(BoardPicker().Visible());
  EXPECT_TRUE(BoardPicker().Loaded());
  EXPECT_FALSE(term_.input.RanOutInModal());
}

TEST_F(F2Test, SortedDisplayNamesAndTheSecondOpeningKeepsTheChoice) {
  WriteBoards({"A/Z-NETZ/ALT/TEST", "$/TIMEOUT", "A/ALPHA", "A/mitte"});
  term_.input.Press(ui::kKeyDown).Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/mitte");
  const ui::ListBox& list = BoardPicker().LBretter;
  ASSERT_EQ(list.ListCount(), 3);
  EXPECT_EQ(list.List(0), "/ALPHA");
  EXPECT_EQ(list.List(2), "/Z-NETZ/ALT/TEST");

  // Boards created meanwhile do not appear: the list is read once.
  WriteBoards({"A/ALPHA", "A/NEU", "A/mitte", "A/Z-NETZ/ALT/TEST"});
  term_.input.Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/mitte");
  EXPECT_EQ(BoardPicker().LBretter.ListCount(), 3);
}

// BRETTER.DB1 laid out as CrossPoint's own (records of 236 bytes behind a
// header of 384), with a deleted record that keeps its old name.
TEST_F(F2Test, ABoardBaseLaidOutAsCrossPointsOwn) {
  xp::XpBaseFixture base = xp::XpBaseFixture::LikeCrossPoint();
  base.AddBoard("A/TEST");
  base.AddDeletedBoard(xp::BoardRecord{0, xp::BoardNumber{2}, "A/ALT"}, 0x00000007);
  base.AddBoard("A/ALPHA");
  ASSERT_TRUE(base.WriteBoardsTo(dir_.path()).ok());
  term_.input.Press(ui::kKeyDown).Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/TEST");
  const ui::ListBox& list = BoardPicker().LBretter;
  ASSERT_EQ(list.ListCount(), 2);
  EXPECT_EQ(list.List(0), "/ALPHA");
  EXPECT_EQ(list.List(1), "/TEST");
}

TEST_F(F2Test, EscapeReturnsNothingButKeepsTheSelection) {
  WriteBoards({"A/EINS", "A/ZWEI"});
  term_.input.Press(ui::kKeyDown).Press(ui::kKeyEscape);
  EXPECT_EQ(PickBoard(), std::nullopt);
  EXPECT_EQ(BoardPicker().LBretter.ListIndex(), 1);
  term_.input.Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/ZWEI");
}

TEST_F(F2Test, QuestionMarksOfMailAddressesAreReplaced) {
  WriteBoards({"U/wer?da@box.zer", "A/WAS?"});
  term_.input.Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/WAS?");  // no "@": unchanged
  term_.input.Press(ui::kKeyDown).Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), "/wer_da@box.zer");
}

TEST_F(F2Test, MissingBoardDatabaseShowsTheMessageAndAnEmptyList) {
  term_.input.Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), std::nullopt);
  EXPECT_EQ(recorded_.shown, std::vector<std::string>{"@NOBRETTERDB1"});
  EXPECT_EQ(BoardPicker().LBretter.ListCount(), 0);
  // Only on the first use.
  term_.input.Press(ui::kKeyReturn);
  EXPECT_EQ(PickBoard(), std::nullopt);
  EXPECT_EQ(recorded_.shown.size(), 1u);
}

TEST_F(F2Test, F1ShowsTheHelpOfTheFocusedControl) {
  WriteBoards({"A/EINS"});
  term_.input.Press(ui::kKeyF1).Press(ui::kKeyTab).Press(ui::kKeyF1).Press(ui::kKeyTab).Press(ui::kKeyF1)
      .Press(ui::kKeyEscape);
  EXPECT_EQ(PickBoard(), std::nullopt);
  EXPECT_EQ(recorded_.shown,
            (std::vector<std::string>{"@HILFEF2LISTE", "@HILFEF2OK", "@HILFEF2ABBRUCH"}));
}

TEST_F(F2Test, WindowPlaceAndButtons) {
  WriteBoards({"A/EINS"});
  term_.input.Then([&] {
    const F2& f2 = BoardPicker();
    EXPECT_EQ(f2.Row(), 3);
    EXPECT_EQ(f2.Col(), 17);
    EXPECT_EQ(f2.Height(), 17);
    EXPECT_EQ(f2.Width(), 40);
    EXPECT_NE(term_.screen.FindRow("Abbruch"), -1) << term_.screen.Dump();
    EXPECT_NE(term_.screen.FindRow("/EINS"), -1) << term_.screen.Dump();
  });
  term_.input.Press(ui::kKeyEscape);
  EXPECT_EQ(PickBoard(), std::nullopt);
}

}  // namespace
}  // namespace vmconf
