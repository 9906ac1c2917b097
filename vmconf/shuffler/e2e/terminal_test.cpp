// The Shuffler in a real terminal, on the demo installation: vmconf /SHUFF
// in tmux, a tearline changed, confirmed, the list closed; then the buffer
// and MSGS.DB1 are read back. Its own test program, because it needs the
// built vmconf and the demo generators.

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/temp_dir.h"
#include "vmconf/ui/tmux_session.h"
#include "vmconf/xpbase/layout.h"

namespace vmconf::shuffler {
namespace {

using ui::testing::TmuxSession;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ShufflerTerminal, TearlineChangedOnTheDemoBox) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux ist nicht installiert";
  vm::TempDir demo;
  const std::string bin = VM_BIN_DIR;
  ASSERT_EQ(std::system((bin + "/demo_base " + TmuxSession::Quote(demo.path()) + " >/dev/null").c_str()), 0);
  ASSERT_EQ(std::system((bin + "/demo_box " + TmuxSession::Quote(demo.path()) + " >/dev/null").c_str()), 0);
  demo.Write("vm/VMCONF.LNG", [] {
    std::string data;
    if (std::FILE* f = std::fopen(VM_DATA_DIR "/VMCONF.LNG", "rb")) {
      char block[4096];
      for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) data.append(block, n);
      std::fclose(f);
    }
    return data;
  }());
  const std::string old_buffer = demo.Read("xp/02401234.PP");
  const std::string old_store = demo.Read("xp/MPUFFER.19");
  const std::string old_db = demo.Read("xp/MSGS.DB1");
  ASSERT_FALSE(old_buffer.empty());

  TmuxSession t(TmuxSession::Quote(bin + "/vmconf") + " /SHUFF", "",
                {"VM=" + demo.Path("vm"), "XP=" + demo.Path("xp")});
  // One box: straight to its list; personal mail is not in it.
  ASSERT_TRUE(t.WaitFor("VM Shuffler Deluxe :)")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Test vom Point")) << t.Capture();
  EXPECT_EQ(t.Capture().find("Dein Boss"), std::string::npos) << t.Capture();
  t.SendKeys({"Enter"});
  ASSERT_TRUE(t.WaitFor("Tearline... Punktwerk 2.1")) << t.Capture();
  t.SendKeys({"Enter", "End"});
  for (int i = 0; i < 13; ++i) t.SendKeys({"BSpace"});
  t.SendText("VMConf im Test");
  ASSERT_TRUE(t.WaitFor("Tearline... VMConf im Test")) << t.Capture();
  t.SendKeys({"Enter", "Enter", "Enter"});  // TOrigin, BOk, pressed
  ASSERT_TRUE(t.WaitFor("Rezept: Grünkohl")) << "back in the list\n" << t.Capture();
  t.SendKeys({"Escape"});  // "Ende": the database update runs, everything closes
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 0);

  const std::string buffer = demo.Read("xp/02401234.PP");
  const std::string new_lines =
      "\r\n--- VMConf im Test\r\n * Origin: Mailbox Sonnenschein, Bonn (2:240/1234.5)\r\n";
  EXPECT_EQ(Count(buffer, new_lines), 1u);
  EXPECT_EQ(Count(buffer, "--- Punktwerk 2.1\r\n"), Count(old_buffer, "--- Punktwerk 2.1\r\n") - 1);
  EXPECT_EQ(Count(buffer, "MID: "), 7u);

  // The demo box's first message is the seventh record from the end.
  const std::string db = demo.Read("xp/MSGS.DB1");
  ASSERT_EQ(db.size(), old_db.size());
  const std::uint32_t record_length = xp::Get16(db, 34);
  const std::size_t offset = db.size() - 7 * record_length;
  const std::string record = db.substr(offset, record_length);
  EXPECT_EQ(xp::Get32(record, 150), old_store.size());
  const std::string store = demo.Read("xp/MPUFFER.19");
  ASSERT_GT(store.size(), old_store.size());
  EXPECT_EQ(store.substr(0, old_store.size()), old_store);
  const std::string copy = store.substr(old_store.size());
  EXPECT_EQ(xp::Get32(record, 154), copy.size());
  EXPECT_EQ(copy.substr(0, 20), "EMP: /FIDO/TEST.GER\r");
  EXPECT_EQ(xp::Get32(record, 141), copy.size() - copy.find("\r\n\r\n") - 4);
  EXPECT_NE(copy.find(new_lines), std::string::npos);
  // Every other record is as it was.
  EXPECT_EQ(db.substr(0, offset), old_db.substr(0, offset));
  EXPECT_EQ(db.substr(offset + record_length), old_db.substr(offset + record_length));
  EXPECT_FALSE(demo.Exists("vm/SHUFFMID.QVZ"));
}

}  // namespace
}  // namespace vmconf::shuffler
