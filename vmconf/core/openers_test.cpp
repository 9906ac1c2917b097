#include "vmconf/core/openers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmconf/ui/form.h"

namespace vmconf {
namespace {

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
    std::vector<bool> closes = r.closes;
    std::string asked;
    for (int i = 0; i < 3; ++i) {
      const ui::Form* window = &windows[i];
      AddCloseRequest(window, [&asked, &closes, window, i] {
        asked += static_cast<char>('a' + i);
        if (closes[i]) RemoveCloseRequest(window);
        return bool(closes[i]);
      });
    }
    EXPECT_EQ(CloseOpenEditors(), r.all_closed);
    EXPECT_EQ(asked, r.asked);
    // The next end asks the windows left open, and only them.
    asked.clear();
    closes = {true, true, true};
    EXPECT_TRUE(CloseOpenEditors());
    EXPECT_EQ(asked, r.still_registered);
  }
}

TEST(CloseRequests, NoneRegisteredMeansClosed) { EXPECT_TRUE(CloseOpenEditors()); }

TEST(CloseRequests, AWindowClosedByAnEarlierRequestIsNotAsked) {
  ui::Form first, second;
  std::string asked;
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
