#include "vmconf/stats/report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text.h"
#include "vmconf/stats/tally.h"

namespace vmconf::stats {
namespace {

TEST(Bar, FillLengthShareTextAndAlternatingCharacter) {
  BarPen pen;
  EXPECT_EQ(Bar(pen, 40, 25, 50), std::string(20, '\xB2') + std::string(17, ' ') + "25%");
  // An empty bar still takes its turn from the pen: this one would have been light, so the next is
  // dark again.
  EXPECT_EQ(Bar(pen, 35, 0, 80), std::string(33, ' ') + "0%");
  // The fill would be all 10 characters, but the share text keeps its place at the end, which
  // leaves 6 of them visible.
  EXPECT_EQ(Bar(pen, 10, 100, 100), std::string(6, '\xB2') + "100%");
  EXPECT_EQ(Bar(pen, 10, 150, 100), std::string(6, '\xB1') + "100%");  // share limited
  // 10 * 25 / 100 = 2.5: a half goes to the even neighbour.
  EXPECT_EQ(Bar(pen, 10, 25, 100), std::string(2, '\xB2') + "     25%");
  // 10 * 35 / 100 = 3.5 goes up to 4 while 2.5 above goes down to 2; rounding halves always up or
  // always down would fail one of the two.
  EXPECT_EQ(Bar(pen, 10, 35, 100), std::string(4, '\xB1') + "   35%");
}

TEST(Report, CellsAsTheNumberFormatWritesThem) {
  // Halves, values just beside them and the cells of the report's columns.
  std::vector<double> values = {0, 0.005, 0.015, 0.025, 0.05, 0.125, 0.25, 1.0 / 3, 2.0 / 7,
                                7.142857, 12.3, 25.0, 99.95, 99.995, 3276.7, 3276.75, 100000.5};
  for (int i = 0; i <= 2000; ++i) values.push_back(i / 7.0);
  // Steps of 0.03 that carry the rounding error of two products: i = 5 gives about 0.15, right
  // beside a half at one decimal.
  for (int i = 0; i <= 2000; ++i) values.push_back(i * 0.1 * 0.3);
  for (double v : values) {
    SCOPED_TRACE(v);
    EXPECT_EQ(FormatCell(v, 1), vm::AlignRight(vm::FormatNumber(v, "#####0.0"), 8));
    EXPECT_EQ(FormatCell(v, 2), vm::AlignRight(vm::FormatNumber(v, "###0.00"), 8));
  }
}

// A tally row with the name in the form TallyName gives it. `size` counts in tenths of the KB
// shown, so 123 appears as 12.3. The casts narrow silently: counts and size must stay within
// 32767, the quotes within 255.
xp::TallyRecord Record(std::string name, int written, int received = 0, int size = 0,
                       int average = 0, int highest = 0) {
  xp::TallyRecord r;
  r.name = TallyName(name);
  r.written = static_cast<std::int16_t>(written);
  r.received = static_cast<std::int16_t>(received);
  r.size_hundreds = static_cast<std::int16_t>(size);
  r.average_quote = static_cast<std::uint8_t>(average);
  r.max_quote = static_cast<std::uint8_t>(highest);
  return r;
}

ReportTexts ShortTexts() {
  ReportTexts t;
  t.erst = "Erstelle";
  t.user = "User";
  t.bet = "Betreff";
  t.fuer_brett = "Brett:";
  t.zeitraum = "Zeitraum";
  t.msgs_im_brett = "Nachrichten";
  t.user_im_brett = "User";
  t.bet_im_brett = "Betreffs";
  const char* days[] = {"", "Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag",
                        "Samstag"};
  // The empty entry at index 0 of `days` lets d run from 1 = Sunday, as the report numbers the
  // weekdays.
  for (size_t d = 1; d <= 7; ++d) t.weekdays[d] = vm::PadRight(days[d], 13) + " ";
  t.geschrieben = "Geschrieben";
  t.geschr_bet = "Meiste Nachrichten";
  t.anzahl = "Anzahl";
  t.erhalten = "Erhalten";
  t.quote = "Quote";
  t.proz = "Prozent";
  t.max_quote = "Hoechste Quote";
  t.rep_pro_msg = "Rep/Msg";
  t.msg_pro_tag = "pro Tag";
  t.msg_pro_wotag = "Wochentage";
  t.msg_pro_std = "Stunden";
  return t;
}

// The lines of the report between the title line and the next empty line.
std::vector<std::string> SectionLines(const std::string& report, const std::string& title) {
  std::vector<std::string> lines;
  // The line ends on both sides make the title match a whole line only; without the first, "I.
  // Quote" would also be found inside "III. Quote". A missing title gives an empty list.
  size_t at = report.find("\r\n" + title + "\r\n");
  if (at == std::string::npos) return lines;
  // The 4 are the two CR LF pairs around the title.
  at += title.size() + 4;
  while (true) {
    const size_t end = report.find("\r\n", at);
    if (end == std::string::npos || end == at) break;
    lines.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The double and the single vertical line of the tables. They return std::string so that a literal
// can be joined to them with +.
std::string V() { return "\xBA"; }
std::string B() { return "\xB3"; }

TEST(Report, SectionOneCells) {
  ReportInput in;
  in.mode = StatMode::kUser;
  in.counted = 200;
  in.days = 7;
  in.records = {Record("Anna", 50, 0, 123)};
  in.boards = {"/TEST"};
  BarPen pen;
  const std::string report = BuildReport(in, ShortTexts(), {}, pen);
  const auto lines = SectionLines(report, "I. Geschrieben");
  ASSERT_EQ(lines.size(), 5u) << report;
  EXPECT_EQ(lines[1], V() + "      " + vm::PadRight("User", 23) + V() + " Anzahl " + B() +
                          "      % " + B() + "     KB " + B() + " pro Tag" + B());
  EXPECT_EQ(lines[3], V() + "   1. " + TallyName("Anna") + " " + V() + "      50" + B() +
                          "    25.0" + B() + "    12.3" + B() + "    7.14" + B());
  EXPECT_EQ(lines[0], "\xC9" + std::string(29, '\xCD') + "\xCB" + std::string(8, '\xCD') +
                          "\xD1" + std::string(8, '\xCD') + "\xD1" + std::string(8, '\xCD') +
                          "\xD1" + std::string(8, '\xCD') + "\xB8");
}

// Otto received 3 of 3 messages, 100.0 %, but wrote none, so the ratio has no divisor and its cell
// shows dashes. Anna received nothing and gets no row here.
TEST(Report, RepliesPerMessageWithoutWrittenMessages) {
  ReportInput in;
  in.mode = StatMode::kUser;
  in.counted = 3;
  in.records = {Record("Otto", 0, 3), Record("Anna", 3, 0, 30, 20)};
  BarPen pen;
  const std::string report = BuildReport(in, ShortTexts(), {}, pen);
  const auto lines = SectionLines(report, "II. Erhalten");
  ASSERT_EQ(lines.size(), 5u) << report;
  EXPECT_EQ(lines[3], V() + "   1. " + TallyName("Otto") + " " + V() + "       3" + B() +
                          "   100.0" + B() + "    -.--" + B());
  // Section III: quoted size per message and in all (3 KB * 20 / 100).
  const auto quote = SectionLines(report, "III. Quote");
  // Otto has no quote and is left out. Anna's 3.0 KB at 20 % make 0.6 KB quoted, which over her 3
  // messages is 0.20 each.
  ASSERT_EQ(quote.size(), 5u) << report;
  EXPECT_EQ(quote[3], V() + "   1. " + TallyName("Anna") + " " + V() + "      20" + B() +
                          "    0.20" + B() + "     0.6" + B());
}

// Ten names are ranked, so three from the top and two from the bottom are ranks 1 to 3 and 9 to
// 10; rows keep their rank in the full list. The three names with 8 messages stand in descending
// order of name, not in file order.
TEST(Report, RankingOrderAndRowsFromTopAndBottom) {
  ReportInput in;
  in.mode = StatMode::kUser;
  in.counted = 100;
  for (int i = 1; i <= 8; ++i) {
    std::string name = "N";  // appended: "N" + ... makes GCC 12 at -O3 warn falsely (-Wrestrict)
    name += std::to_string(i);
    in.records.push_back(Record(name, i));
  }
  in.records.push_back(Record("Zora", 8));
  in.records.push_back(Record("Adam", 8));
  in.records.push_back(Record(" ", 99));  // the blank name is never ranked
  in.from_top = 3;
  in.from_bottom = 2;
  BarPen pen;
  const std::string report = BuildReport(in, ShortTexts(), {}, pen);
  const auto lines = SectionLines(report, "I. Geschrieben");
  // Four frame lines and five rows: nothing is put in the gap between rank 3 and rank 9.
  ASSERT_EQ(lines.size(), 9u) << report;
  const std::vector<std::string> expected = {"   1. Zora", "   2. N8", "   3. Adam",
                                             "   9. N2", "  10. N1"};
  for (size_t i = 0; i < expected.size(); ++i) {
    // Position 0 is the border character; only the rank and the start of the name are compared.
    EXPECT_EQ(lines[3 + i].substr(1, expected[i].size()), expected[i]);
  }
}

// The counts are 1 to 5 and the list holds 3. At minimum 1 five names qualify, at 2 still four, at
// 3 the names S3 to S5 fit, so the hook reports 2 and then 3.
TEST(Report, FullRankingListRaisesTheMinimum) {
  ReportInput in;
  in.mode = StatMode::kSubject;
  in.counted = 15;
  for (int i = 1; i <= 5; ++i) {
    std::string name = "S";  // appended: "S" + ... makes GCC 12 at -O3 warn falsely (-Wrestrict)
    name += std::to_string(i);
    in.records.push_back(Record(name, i));
  }
  in.capacity = 3;
  std::vector<int> raised;
  std::vector<std::string> status;
  ReportHooks hooks;
  hooks.minimum_raised = [&](int m) { raised.push_back(m); };
  hooks.status = [&](const std::string& s) { status.push_back(s); };
  BarPen pen;
  const std::string report = BuildReport(in, ShortTexts(), hooks, pen);
  EXPECT_EQ(raised, (std::vector<int>{2, 3}));
  EXPECT_EQ(SectionLines(report, "I. Meiste Nachrichten").size(), 7u);
  // Subject mode has no section II; the later sections keep the raised minimum.
  EXPECT_EQ(report.find("II. "), report.find("III. "));
  EXPECT_EQ(status.front(), "Erstelle... 1");
  EXPECT_EQ(status.back(), "Erstelle... 6");
}

TEST(Report, SectionWithoutValuesIsLeftOutAndMinimumHidesRows) {
  ReportInput in;
  in.mode = StatMode::kUser;
  in.counted = 2;
  in.records = {Record("A", 1), Record("B", 1)};
  in.minimum = 5;
  BarPen pen;
  const std::string report = BuildReport(in, ShortTexts(), {}, pen);
  EXPECT_EQ(SectionLines(report, "I. Geschrieben").size(), 4u);  // borders and heading only
  EXPECT_EQ(report.find("II. Erhalten"), std::string::npos);
  EXPECT_EQ(report.find("III. Quote"), std::string::npos);
  EXPECT_EQ(report.find("IV. Hoechste"), std::string::npos);
}

// Sections written side by side on worker threads give the same report,
// bar characters included, as one section after the other; with a full
// ranking list the minimum is raised as often, with the same status lines.
TEST(Report, SectionsSideBySideAsOneAfterTheOther) {
  ReportInput in;
  in.mode = StatMode::kUser;
  in.counted = 90000;
  in.days = 7;
  // Names of several first letters, small and capital, and of a first byte
  // above 127, which sorts behind the letters.
  const char* const kFirst[] = {"Name ", "\x8Erger ", "Anna ", "Zoe ", "b "};
  for (int i = 0; i < 3000; ++i) {
    std::string name = kFirst[i % 5];
    name += std::to_string(i * 7919 % 3001);
    in.records.push_back(Record(name, i % 97, i % 13, i % 3000, i % 101, (i * 3) % 101));
  }
  in.records.push_back(Record("", 5, 5));  // the blank name is never ranked
  in.weekdays = {0, 1, 2, 3, 4, 5, 6, 7};
  in.hours[3] = 9;
  struct Shown {
    int from_top, from_bottom;
    std::size_t capacity;
  };
  for (const Shown& shown : {Shown{700, 400, kRankingCapacity}, Shown{700, 400, 2000},
                             Shown{9999, 9999, kRankingCapacity}, Shown{0, 2500, kRankingCapacity},
                             Shown{9999, 9999, 500}}) {
    const std::size_t capacity = shown.capacity;
    in.from_top = shown.from_top;
    in.from_bottom = shown.from_bottom;
    std::vector<std::string> reports;
    std::vector<std::string> after;  // the pen's next character
    std::vector<std::vector<int>> raised;
    std::vector<std::vector<std::string>> status;
    vm::WorkerPool running(2);  // as the scan's workers hand them on
    for (const int threads : {0, 1, 3, 4, -1}) {
      in.threads = threads;
      in.workers = threads == -1 ? &running : nullptr;
      in.capacity = capacity;
      ReportHooks hooks;
      raised.emplace_back();
      status.emplace_back();
      hooks.minimum_raised = [&](int m) { raised.back().push_back(m); };
      hooks.status = [&](const std::string& s) { status.back().push_back(s); };
      BarPen pen;
      (void)pen.Next();  // a bar drawn before this report
      reports.push_back(BuildReport(in, ShortTexts(), hooks, pen));
      after.push_back(std::string(1, pen.Next()));
    }
    for (size_t k = 1; k < reports.size(); ++k) {
      EXPECT_EQ(reports[k], reports[0]) << "capacity " << capacity << ", way " << k;
      EXPECT_EQ(after[k], after[0]);
      EXPECT_EQ(raised[k], raised[0]);
      EXPECT_EQ(status[k], status[0]);
    }
    EXPECT_EQ(raised[0].empty(), capacity == kRankingCapacity);
    if (shown.from_top == 700) {
      EXPECT_EQ(SectionLines(reports[0], "IV. Hoechste Quote").size(), 1104u);
    }
  }
}

// The run hands the records over shard by shard, not in file order: no two
// have the same name, and the report orders them itself.
TEST(Report, OrderOfTheRecordsDoesNotMatter) {
  ReportInput in;
  in.mode = StatMode::kUser;
  in.counted = 5000;
  for (int i = 0; i < 2500; ++i) {
    std::string name = i % 2 == 0 ? "Eva " : "\x99zil ";
    name += std::to_string(i);
    in.records.push_back(Record(name, i % 7, i % 5, i % 300, i % 60, i % 90));
  }
  in.capacity = 1000;  // the minimum is raised as well
  for (const int threads : {0, 3}) {
    in.threads = threads;
    ReportInput shuffled = in;
    std::reverse(shuffled.records.begin(), shuffled.records.end());
    std::rotate(shuffled.records.begin(), shuffled.records.begin() + 777, shuffled.records.end());
    BarPen pen;
    BarPen shuffled_pen;
    EXPECT_EQ(BuildReport(shuffled, ShortTexts(), {}, shuffled_pen), BuildReport(in, ShortTexts(), {}, pen))
        << threads;
  }
}

}  // namespace
}  // namespace vmconf::stats
