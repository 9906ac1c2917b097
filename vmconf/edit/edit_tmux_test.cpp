// The side-file editor in a real terminal: vmconf started with "/TE" on a
// fresh filter directory, two lines typed (one with umlauts), saved, ended.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/cp437.h"
#include "vmconf/ui/tmux_session.h"

using namespace vm::literals;

namespace vmconf::edit {
namespace {

using ui::testing::TmuxSession;

TEST(EditTerminal, AppointmentFileTypedSavedAndEnded) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux ist nicht installiert";
  const std::string lng = std::string(VM_DATA_DIR) + "/VMCONF.LNG";
  const std::string vmconf = std::string(VM_BIN_DIR) + "/vmconf";
  TmuxSession t("cp " + TmuxSession::Quote(lng) + " \"$VMTEST_DIR/\" && VM=\"$VMTEST_DIR\" " +
                TmuxSession::Quote(vmconf) + " DEMO /TE");
  ASSERT_TRUE(t.WaitFor("TERMIN.TXT")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("TK-Brett")) << t.Capture();
  t.SendText("Grüße vom Rhein");
  t.SendKeys({"Enter"});
  t.SendText("zweite Zeile");
  ASSERT_TRUE(t.WaitFor("zweite Zeile")) << t.Capture();
  t.SendKeys({"M-s"});
  ASSERT_TRUE(t.WaitFor("Hilfe")) << "the confirmation\n" << t.Capture();
  t.SendKeys({"Enter"});
  t.SendKeys({"Escape"});
  ASSERT_TRUE(t.WaitForExit()) << t.Capture();
  EXPECT_EQ(t.ExitStatus(), 0);
  std::ifstream in(t.dir() + "/TERMIN.TXT", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(bytes, "Grüße vom Rhein\r\nzweite Zeile"_cp437);
}

}  // namespace
}  // namespace vmconf::edit
