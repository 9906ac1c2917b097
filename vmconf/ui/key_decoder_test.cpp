/*
 * Feeds raw terminal bytes to KeyDecoder and compares the events that come out. A large table
 * covers inputs that are settled by a final pause, while the smaller tests feed bytes in pieces to
 * see what has to wait, and add a sequence of their own.
 */
#include "vmconf/ui/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace vmconf::ui {
namespace {

// Ends with a pause before draining the queue, so a lone ESC or an unfinished sequence is settled
// too. Pass d to use a decoder that already holds added sequences.
std::vector<InputEvent> Decode(const std::string& bytes, KeyDecoder* d = nullptr) {
  KeyDecoder local;
  KeyDecoder& k = d ? *d : local;
  k.Feed(bytes);
  k.Pause();
  std::vector<InputEvent> out;
  while (auto e = k.Take()) out.push_back(*e);
  return out;
}

InputEvent K(int key, int shift = 0) { return InputEvent::KeyOf(key, shift); }

TEST(KeyDecoder, Sequences) {
  const InputEvent refused{InputEvent::Kind::kRefused};
  // An empty want means the bytes must be swallowed without an event. In the X10 row the space
  // (32) is button 0 and each '!' (33) is coordinate 0.
  struct Row {
    std::string bytes;
    std::vector<InputEvent> want;
  } rows[] = {
      {"a", {K('a')}},
      {"\x7F", {K(kKeyBack)}},
      {"\x08", {K(kKeyBack)}},
      {"\r", {K(kKeyReturn)}},
      {"\t", {K(kKeyTab)}},
      {"\x01", {K(1, kCtrlMask)}},
      {"\x1B", {K(kKeyEscape)}},
      {"\x1Bs", {K('s', kAltMask)}},
      {"\x1BS", {K('S', kAltMask)}},
      {"\x1B\xC3\xBC", {K(0x81, kAltMask)}},  // Alt+ü
      {"\xC3\xA4", {K(0x84)}},                 // ä
      {"\xC3\x9F", {K(0xE1)}},                 // ß
      {"\xE2\x82\xAC", {refused}},             // € has no byte
      {"\x1B[A", {K(kKeyUp)}},
      {"\x1BOB", {K(kKeyDown)}},
      {"\x1B[1;5C", {K(kKeyRight, kCtrlMask)}},
      {"\x1B[1;2D", {K(kKeyLeft, kShiftMask)}},
      {"\x1B[H", {K(kKeyHome)}},
      {"\x1B[F", {K(kKeyEnd)}},
      {"\x1BOH", {K(kKeyHome)}},
      {"\x1BOF", {K(kKeyEnd)}},
      {"\x1B[1~", {K(kKeyHome)}},
      {"\x1B[4~", {K(kKeyEnd)}},
      {"\x1B[7~", {K(kKeyHome)}},
      {"\x1B[8~", {K(kKeyEnd)}},
      {"\x1B[2~", {K(kKeyInsert)}},
      {"\x1B[2;5~", {K(kKeyInsert, kCtrlMask)}},
      {"\x1B[2;2~", {K(kKeyInsert, kShiftMask)}},
      {"\x1B[3~", {K(kKeyDelete)}},
      {"\x1B[5~", {K(kKeyPageUp)}},
      {"\x1B[6~", {K(kKeyPageDown)}},
      {"\x1BOP", {K(kKeyF1)}},
      {"\x1BOS", {K(kKeyF4)}},
      {"\x1B[11~", {K(kKeyF1)}},
      {"\x1B[14~", {K(kKeyF4)}},
      {"\x1B[[A", {K(kKeyF1)}},
      {"\x1B[15~", {K(kKeyF5)}},
      {"\x1B[24~", {K(kKeyF12)}},
      {"\x1B[1;2P", {K(kKeyF1, kShiftMask)}},
      {"\x1B[Z", {K(kKeyTab, kShiftMask)}},
      {"\x1B[<0;11;6M", {InputEvent::Mouse(5, 10)}},
      {"\x1B[<0;11;6m", {}},  // release
      {"\x1B[<64;1;1M", {{InputEvent::Kind::kWheelUp, 0, 0, 0, 0}}},
      {"\x1B[M !!", {InputEvent::Mouse(0, 0)}},
      {"ab\x1B[Ac", {K('a'), K('b'), K(kKeyUp), K('c')}},
      {"\x1B\x1B", {K(kKeyEscape), K(kKeyEscape)}},
      {"\x1B[", {K('[', kAltMask)}},
      {"\x1BO", {K('O', kAltMask)}},
  };
  for (const auto& r : rows) {
    auto got = Decode(r.bytes);
    // The loop below indexes want by the size of got, so a mismatch has to end the test here.
    ASSERT_EQ(got.size(), r.want.size()) << "bytes: " << ::testing::PrintToString(r.bytes);
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i], r.want[i]) << "bytes: " << ::testing::PrintToString(r.bytes) << " #" << i
                                   << " got key " << got[i].key << " shift " << got[i].shift;
  }
}

TEST(KeyDecoder, LoneEscWaitsForThePause) {
  KeyDecoder d;
  d.Feed("\x1B");
  EXPECT_FALSE(d.Take().has_value());
  EXPECT_TRUE(d.Pending());
  // The rest joins the waiting ESC, so one Down key comes out and no Esc before it.
  d.Feed("[B");
  EXPECT_EQ(d.Take(), K(kKeyDown));
  d.Feed("\x1B");
  d.Pause();
  EXPECT_EQ(d.Take(), K(kKeyEscape));
}

TEST(KeyDecoder, SplitUtf8WaitsForTheRest) {
  KeyDecoder d;
  // A lead byte alone gives no event, not even a refused one; 0xB6 then completes the ö.
  d.Feed(static_cast<unsigned char>(0xC3));
  EXPECT_FALSE(d.Take().has_value());
  d.Feed(static_cast<unsigned char>(0xB6));
  EXPECT_EQ(d.Take(), K(0x94));
}

TEST(KeyDecoder, TerminfoSequencesAreAdded) {
  KeyDecoder d;
  // The built-in rules have no key for a final z, so the event can only come from the added entry.
  d.AddSequence("\x1B[99z", kKeyF9, kCtrlMask);
  auto got = Decode("\x1B[99z", &d);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], K(kKeyF9, kCtrlMask));
}

}  // namespace
}  // namespace vmconf::ui
