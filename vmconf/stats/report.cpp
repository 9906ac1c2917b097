#include "vmconf/stats/report.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/cp437.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/stats/tally.h"

namespace vmconf::stats {

using namespace vm::literals;

namespace {

// Bytes of code page 437. The horizontal lines and the left part of a table are double; the
// verticals further right are single, hence the separate tee and corner characters.
constexpr char kH = '\xCD';          // ═
constexpr char kTopLeft = '\xC9';    // ╔
constexpr char kTopCross = '\xCB';   // ╦
constexpr char kTopTee = '\xD1';     // ╤
constexpr char kTopRight = '\xB8';   // ╕
constexpr char kMidLeft = '\xCC';    // ╠
constexpr char kMidCross = '\xCE';   // ╬
constexpr char kMidTee = '\xD8';     // ╪
constexpr char kMidRight = '\xB5';   // ╡
constexpr char kBotLeft = '\xC8';    // ╚
constexpr char kBotCross = '\xCA';   // ╩
constexpr char kBotTee = '\xCF';     // ╧
constexpr char kBotRight = '\xBE';   // ╛
constexpr char kV = '\xBA';          // ║
constexpr char kBar = '\xB3';        // │
constexpr std::string_view kCrLf = "\r\n";

std::string Str(long long value) { return vm::SignedText(value); }

void AppendLine(std::string& out, std::string_view text) {
  out += text;
  out += kCrLf;
}

// A border line: left, 29 × ═, cross, x × ═, per extra column tee and 8 × ═,
// right.
std::string Border(char left, char cross, char tee, char right, int x, int extras) {
  // The 29 columns are the place and the name as SectionRows writes them: 4 digits, ". ", 22
  // characters of name and a blank. A change to one needs the other.
  std::string line(1, left);
  line.append(29, kH);
  line += cross;
  line.append(static_cast<size_t>(x), kH);
  for (int i = 0; i < extras; ++i) {
    line += tee;
    line.append(8, kH);
  }
  line += right;
  return line;
}

// An entry of the ranking list: the value and what its row shows, so that
// writing the rows in ranking order does not jump through the records.
struct RankEntry {
  // In hundreds of bytes: the cells divide size_hundreds by 10 to get KB, so 15 stands for 1.5 KB.
  // Written messages are kept beside the value because several cells divide by them.
  int value;
  std::int16_t written;
  std::int16_t size_hundreds;
  std::array<char, xp::kTallyNameWidth> name;
};

// Bytes [from, from + n) of the name, the first the highest.
std::uint64_t NameBytes(const std::array<char, xp::kTallyNameWidth>& name, size_t from, size_t n) {
  // With the first byte highest, comparing two words as numbers gives the same order as comparing
  // the bytes as unsigned characters: "AB" becomes 0x4142 and comes before "B" with a blank,
  // 0x4220. n may be at most 8, or the first bytes are shifted out.
  std::uint64_t word = 0;
  for (size_t i = from; i < from + n; ++i) word = word << 8 | static_cast<unsigned char>(name[i]);
  return word;
}

// A tally record as the sections read it, with its name padded to 22.
struct NameRow {
  std::array<char, xp::kTallyNameWidth> name;
  std::int16_t written;
  std::int16_t received;
  std::int16_t size_hundreds;
  std::uint8_t average_quote;
  std::uint8_t max_quote;
};

NameRow MakeNameRow(const xp::TallyRecord& r) {
  NameRow row{{}, r.written, r.received, r.size_hundreds, r.average_quote, r.max_quote};
  // Decoded tally names have their 22 characters; others are padded.
  row.name.fill(' ');
  // Copies no more than the array holds, so a longer name is cut at 22 characters and a shorter
  // one keeps the blanks filled in before.
  std::memcpy(row.name.data(), r.name.data(), std::min(r.name.size(), row.name.size()));
  return row;
}

// The values are the section numbers shown in the status line; the two distributions go on with 5
// and 6.
enum class Section { kWritten = 1, kReceived = 2, kAverage = 3, kHighest = 4 };

struct SectionLayout {
  Section section;
  std::string title;
  std::string value_heading;
  int digits;
  // Width of the value column: 8 for a number, 35 for a bar. SectionRows writes with these same
  // widths, and the borders are drawn from this field.
  int x;
  // One heading for each extra column, 8 characters wide. Their count also sets the number of
  // columns in the borders, so it must match the cells that AppendExtraCells writes for the
  // section.
  std::vector<std::string> extra_headings;
};

// One value per name and section, widened to int. It decides both whether the name is listed and
// where.
int FieldOf(Section section, const NameRow& r) {
  switch (section) {
    case Section::kWritten: return r.written;
    case Section::kReceived: return r.received;
    case Section::kAverage: return r.average_quote;
    case Section::kHighest: return r.max_quote;
  }
  return 0;
}

// A non-negative number with one or two decimals, exactly as
// vm::FormatNumber writes it for the patterns "#...#0.0" and "#...#0.00"
// (a half away from zero), without its cost.
template <typename Out>
void AppendFixed(Out& out, double value, int decimals) {
  const double scale = decimals == 1 ? 10.0 : 100.0;
  double scaled = std::fabs(value) * scale;
  const double floor_scaled = std::floor(scaled);
  // An exact half goes up by hand, because nearbyint would take it to the even neighbour: 2.25
  // with one decimal is 22.5 after scaling and becomes 23, written "2.3", not 22.
  if (scaled - floor_scaled == 0.5) {
    scaled = floor_scaled + 1;
  } else {
    scaled = std::nearbyint(scaled);
  }
  const auto n = static_cast<std::uint64_t>(scaled);
  const auto unit = static_cast<std::uint64_t>(scale);
  char digits[32];
  int len = 0;
  std::uint64_t whole = n / unit;
  char rev[24];
  int r = 0;
  // The digits come out lowest first and are turned round below. The loop runs at least once, so
  // 0.5 is written with its leading zero.
  do {
    rev[r++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (r > 0) digits[len++] = rev[--r];
  digits[len++] = '.';
  std::uint64_t fraction = n % unit;
  // The tens of the fraction are written even when zero: 1.05 gives 105, a whole of 1 and a
  // fraction of 5, hence "1.05".
  if (decimals == 2) digits[len++] = static_cast<char>('0' + fraction / 10);
  digits[len++] = static_cast<char>('0' + fraction % 10);
  // A number longer than 8 characters is written in full and widens its row.
  if (len < 8) out.append(static_cast<size_t>(8 - len), ' ');
  out.append(digits, static_cast<size_t>(len));
}

// One cell right-aligned in 8.
template <typename Out>
void AppendCell(Out& out, std::string_view text) {
  if (text.size() < 8) out.append(8 - text.size(), ' ');
  out.append(text);
}

// A number right-aligned in width: in its signed text form (a leading
// blank when not negative), or its digits alone for `plain`.
template <typename Out>
void AppendNumber(Out& out, long long value, size_t width, bool plain = false) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* p = end;
  // Negated in unsigned arithmetic, since the lowest long long has no positive counterpart and
  // negating it directly would overflow.
  unsigned long long magnitude =
      value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // The blank for the sign counts towards the width. For 1234 in width 4 the signed form would be
  // five characters and push the border out; the plain form fits exactly.
  if (value < 0) {
    *--p = '-';
  } else if (!plain) {
    *--p = ' ';
  }
  const auto size = static_cast<size_t>(end - p);
  if (size < width) out.append(width - size, ' ');
  out.append(p, size);
}

// The extra cells of a row, each right-aligned in 8 and followed by │.
template <typename Out>
void AppendExtraCells(Out& out, Section section, const RankEntry& r, int v,
                      const ReportInput& input) {
  const double kb = r.size_hundreds / 10.0;
  // At least 1, so that an empty count does not divide by zero.
  const double counted = static_cast<double>(std::max<std::uint64_t>(input.counted, 1));
  // Cut after the first decimal, not rounded: 2 of 3 messages give 666.67, floored to 666, hence
  // 66.6.
  const double share = std::floor(v / counted * 1000) / 10;
  switch (section) {
    case Section::kWritten:
      AppendFixed(out, share, 1);
      out += '\xB3';
      AppendFixed(out, kb, 1);
      out += '\xB3';
      // Messages per day; a period of no days counts as one.
      AppendFixed(out, v / static_cast<double>(std::max<std::int64_t>(input.days, 1)), 2);
      out += '\xB3';
      break;
    case Section::kReceived:
      AppendFixed(out, share, 1);
      out += '\xB3';
      // A name that received mail but wrote none has no ratio, so the cell shows dashes where the
      // division would be by zero.
      if (r.written == 0) {
        AppendCell(out, "-.--");
      } else {
        AppendFixed(out, static_cast<double>(v) / r.written, 2);
      }
      out += '\xB3';
      break;
    case Section::kAverage:
      // The value is a percentage of the size: the first cell is the quoted KB per message, the
      // second the quoted KB in total. With 50.0 KB, 20 percent and 10 messages these are 1.00 and
      // 10.0.
      AppendFixed(out, r.written == 0 ? 0.0 : kb * v / (r.written * 100.0), 2);
      out += '\xB3';
      AppendFixed(out, kb * v / 100, 1);
      out += '\xB3';
      break;
    // The bar already takes the whole value column, and the layout has no extra columns.
    case Section::kHighest:
      break;
  }
}

// One row of a ranking section, put together in place and then appended to
// the report at once. Rows are at most about a hundred characters.
class RowBuffer {
 public:
  // The methods have the names and argument order of std::string, so the Append templates work on
  // either. Callers must keep a row within the 512 bytes of the buffer. A RowBuffer must not be
  // copied: the copied end_ would still point into the bytes of the first one.
  void append(size_t n, char c) {
    std::memset(end_, c, n);
    end_ += n;
  }
  void append(const char* text, size_t n) {
    std::memcpy(end_, text, n);
    end_ += n;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  RowBuffer& operator+=(char c) {
    *end_++ = c;
    return *this;
  }
  RowBuffer& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  size_t size() const { return static_cast<size_t>(end_ - bytes_); }
  // Overwrites n bytes from `at` (n as long as the text).
  void replace(size_t at, size_t n, const char* text, size_t) { std::memcpy(bytes_ + at, text, n); }
  // The view points into this buffer and holds just as long as the buffer lives and is not written
  // to.
  std::string_view view() const { return {bytes_, size()}; }

 private:
  char bytes_[512];
  char* end_ = bytes_;
};

template <typename Out>
void AppendBarTo(Out& out, BarPen& pen, int width, int share, int reference) {
  // Taken for each bar, even one that stays empty. The shade thus depends on the number of bars
  // before it alone, which SideBySide uses to work out where a piece starts.
  const char fill = pen.Next();
  share = std::clamp(share, 0, 100);
  int filled = 0;
  if (share > 0 && reference > 0) {
    // The bar is scaled so that the reference fills the width: a share of 30 against 60 in width
    // 40 fills 20 cells. A reference of 0 leaves the bar empty and avoids the division.
    filled = static_cast<int>(vm::RoundHalfEven(static_cast<double>(width) * share / reference));
  }
  filled = std::clamp(filled, 0, width);
  // The share with "%" over the right end of the bar: at most "100%".
  char text[4];
  // Built without leading zeros: 7 gives "7%", 45 gives "45%", and 100 gives "100%", which fills
  // the four characters.
  int text_size = 0;
  if (share >= 100) text[text_size++] = '1';
  if (share >= 10) text[text_size++] = static_cast<char>('0' + share / 10 % 10);
  text[text_size++] = static_cast<char>('0' + share % 10);
  text[text_size++] = '%';
  // The row may already hold other cells, so the label is placed from where the bar begins. In
  // width 40, "45%" covers the last three cells, filled or not.
  const size_t at = out.size();
  out.append(static_cast<size_t>(filled), fill);
  out.append(static_cast<size_t>(width - filled), ' ');
  if (text_size <= width) {
    out.replace(at + static_cast<size_t>(width - text_size), static_cast<size_t>(text_size), text,
                static_cast<size_t>(text_size));
  }
}

// Tallies of this many names and more get their sections written side by
// side on worker threads, in pieces of so many rows.
constexpr size_t kSideBySideFrom = 2000;
// A piece is the unit handed to a worker and later one string of the report. The shade of the bars
// is worked out from the first row of each piece, so the size can be changed freely.
constexpr size_t kRowsPerPiece = 1024;
constexpr int kMostThreads = 8;

// An allocator that leaves new elements of a plain type as the memory has
// them: a vector of a few megabytes that worker threads fill is not first
// zeroed on the calling thread.
template <typename T>
struct Unfilled : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = Unfilled<U>;
  };
  Unfilled() = default;
  template <typename U>
  Unfilled(const Unfilled<U>&) {}  // NOLINT: as std::allocator
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The sort key of a name: its 22 bytes as three numbers, the first byte
// the highest, and the record's place for names that are equal.
struct NameKey {
  std::uint64_t key[3];
  std::uint32_t index;
  // The first `bits` bits of the name.
  size_t Bucket(int bits) const { return static_cast<size_t>(key[0] >> (64 - bits)); }
};

bool NameKeyLess(const NameKey& a, const NameKey& b) {
  if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
  if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
  if (a.key[2] != b.key[2]) return a.key[2] < b.key[2];
  return a.index < b.index;
}

using NameKeys = std::vector<NameKey, Unfilled<NameKey>>;

// Sorts keys as std::sort by NameKeyLess does. With a hundred thousand names
// the sort alone takes longer than the scan that counted them, and a merge
// of sorted pieces ends on one thread: instead the keys are dealt into
// buckets by their first bits (each worker counts and places its part
// of the keys), and each worker sorts a run of whole buckets, about its
// share of the keys; the buckets follow each other in order, so nothing is
// merged. A pool of one part sorts the plain way.
void SortNameKeys(NameKeys& keys, vm::WorkerPool& pool) {
  const auto parts = static_cast<size_t>(pool.parts());
  if (parts == 1) {
    std::sort(keys.begin(), keys.end(), NameKeyLess);
    return;
  }
  const size_t n = keys.size();
  // About four keys to a bucket, from 256 to 65536 buckets: a bucket is
  // never split, so buckets must be small, but every bucket is counted and
  // placed whether it holds keys or not, so there are no more than needed.
  int bits = 8;
  while (bits < 16 && (size_t{4} << bits) < n) ++bits;
  const size_t buckets = size_t{1} << bits;
  const auto slice = [&](size_t part) { return n * part / parts; };
  // place[part][bucket]: first, the part's keys of the bucket; then where
  // the part puts its next key of the bucket.
  std::vector<std::vector<std::uint32_t>> place(parts);
  pool.Start([&](int part) {
    const auto k = static_cast<size_t>(part);
    place[k].assign(buckets, 0);
    for (size_t i = slice(k); i < slice(k + 1); ++i) ++place[k][keys[i].Bucket(bits)];
  });
  pool.Wait();
  // The buckets' starts, and the first bucket of each worker's run.
  std::vector<size_t> bucket_start(buckets + 1, 0);
  std::uint32_t at = 0;
  for (size_t b = 0; b < buckets; ++b) {
    bucket_start[b] = at;
    for (size_t k = 0; k < parts; ++k) {
      const std::uint32_t count = place[k][b];
      place[k][b] = at;
      at += count;
    }
  }
  bucket_start[buckets] = at;
  std::vector<size_t> run_start(parts + 1, buckets);
  for (size_t k = 0, b = 0; k < parts; ++k) {
    while (b < buckets && bucket_start[b] < slice(k)) ++b;
    run_start[k] = b;
  }
  NameKeys dealt(n);
  pool.Start([&](int part) {
    const auto k = static_cast<size_t>(part);
    for (size_t i = slice(k); i < slice(k + 1); ++i) dealt[place[k][keys[i].Bucket(bits)]++] = keys[i];
  });
  pool.Wait();
  pool.Start([&](int part) {
    const auto k = static_cast<size_t>(part);
    for (size_t b = run_start[k]; b < run_start[k + 1]; ++b) {
      std::sort(dealt.begin() + static_cast<std::ptrdiff_t>(bucket_start[b]),
                dealt.begin() + static_cast<std::ptrdiff_t>(bucket_start[b + 1]), NameKeyLess);
    }
  });
  pool.Wait();
  keys.swap(dealt);
}

class ReportBuilder {
 public:
  ReportBuilder(const ReportInput& input, const ReportTexts& texts, const ReportHooks& hooks,
                BarPen& pen)
      : in_(input), texts_(texts), hooks_(hooks), pen_(pen), minimum_(input.minimum) {}

  ReportPieces Build() {
    const int threads = in_.threads >= 0 ? in_.threads
                        : in_.records.size() < kSideBySideFrom
                            ? 0
                            : vm::WorkerPool::Suggested(kMostThreads);
    const bool shared = in_.workers != nullptr && in_.threads < 0 && threads > 0;
    vm::WorkerPool own(shared ? 0 : threads);
    vm::WorkerPool& pool = shared ? *in_.workers : own;
    SortNames(pool);
    Head();
    const bool user = in_.mode == StatMode::kUser;
    std::vector<SectionLayout> sections;
    sections.push_back({Section::kWritten, "I. " + (user ? texts_.geschrieben : texts_.geschr_bet),
                        texts_.anzahl, 5, 8,
                        {"      % ", "     KB ", vm::AlignRight(texts_.msg_pro_tag, 8)}});
    if (user) {
      sections.push_back({Section::kReceived, "II. " + texts_.erhalten, texts_.anzahl, 5, 8,
                          {"      % ", vm::AlignRight(texts_.rep_pro_msg, 8)}});
    }
    sections.push_back({Section::kAverage, "III. " + texts_.quote, texts_.proz, 3, 8,
                        {"     KB ", "   \xE4 KB "}});
    sections.push_back({Section::kHighest, "IV. " + texts_.max_quote, texts_.proz, 3, 35, {}});
    if (threads > 0) {
      SideBySide(sections, pool);
    } else {
      for (const SectionLayout& layout : sections) {
        std::vector<RankEntry> list;
        if (!Rank(layout.section, list, true, minimum_)) continue;
        const Rows rows = PrintedRows(layout.section, list);
        SectionHead(layout, out_);
        SectionRows(layout, list, rows, 0, rows.places.size(), pen_, out_);
        SectionFoot(layout, out_);
      }
    }
    Status(5);
    Line("V. " + texts_.msg_pro_wotag);
    Distribution(7, [&](int i) { return in_.weekdays[static_cast<size_t>(i + 1)]; },
                 [&](int i) { return " " + texts_.weekdays[static_cast<size_t>(i + 1)]; });
    Status(6);
    Line("");
    Line("VI. " + texts_.msg_pro_std);
    Distribution(24, [&](int h) { return in_.hours[static_cast<size_t>(h)]; },
                 [&](int h) {
                   // Appended, not a + chain: GCC 12 at -O3 warns falsely (-Wrestrict).
                   std::string label = " ";
                   label += vm::PadZero(std::to_string(h), 2);
                   label += ":00 - ";
                   label += vm::PadZero(std::to_string(h + 1), 2);
                   label += ":00 ";
                   return label;
                 });
    Line("");
    Line("Velmoranthicus!");
    Flush();
    return std::move(report_);
  }

 private:
  void Line(std::string_view text) { AppendLine(out_, text); }

  // Ends the current piece of the report.
  void Flush() {
    if (out_.empty()) return;
    report_.pieces.push_back(std::move(out_));
    // A moved-from string may hold anything, so a new empty one is assigned before writing goes
    // on.
    out_ = std::string();
  }

  void Status(int section) {
    if (hooks_.status) hooks_.status(texts_.erst + "..." + Str(section));
  }

  void Head() {
    std::vector<std::string> lines;
    for (size_t i = 0; i < in_.boards.size(); ++i) {
      lines.push_back((i == 0 ? texts_.fuer_brett : std::string(texts_.fuer_brett.size(), ' ')) +
                      " " + in_.boards[i]);
    }
    size_t longest = 0;
    for (const std::string& line : lines) {
      Line(line);
      longest = std::max(longest, line.size());
    }
    Line(std::string(longest, kH));
    Line("");
    Line(texts_.zeitraum + ": " + in_.first_date + " - " + in_.last_date);
    Line(texts_.msgs_im_brett + ":" + Str(static_cast<long long>(in_.counted)));
    // N counts the names the tables can list: the blank name, under which
    // messages without a sender or recipient are tallied, is left out here too.
    Line((in_.mode == StatMode::kUser ? texts_.user_im_brett : texts_.bet_im_brett) + ":" +
         Str(static_cast<long long>(rows_.size())));
    Line("");
  }

  // The records but the blank name, in the order of their names (each byte
  // unsigned): sorted once for all sections. Keys and rows are made side by
  // side as well: at a hundred thousand names each pass over them counts.
  void SortNames(vm::WorkerPool& pool) {
    const size_t n = in_.records.size();
    const auto parts = static_cast<size_t>(pool.parts());
    const auto slice = [&](size_t part) { return n * part / parts; };
    auto key_of = [](const auto& name, size_t index) {
      return NameKey{{NameBytes(name, 0, 8), NameBytes(name, 8, 8), NameBytes(name, 16, 6)},
                     static_cast<std::uint32_t>(index)};
    };
    NameKeys keyed(n);
    pool.Start([&](int part) {
      for (size_t i = slice(static_cast<size_t>(part)); i < slice(static_cast<size_t>(part) + 1); ++i) {
        keyed[i] = key_of(MakeNameRow(in_.records[i]).name, i);
      }
    });
    pool.Wait();
    std::array<char, xp::kTallyNameWidth> blank;
    blank.fill(' ');
    const NameKey blank_key = key_of(blank, 0);
    std::erase_if(keyed, [&](const NameKey& k) {
      return k.key[0] == blank_key.key[0] && k.key[1] == blank_key.key[1] &&
             k.key[2] == blank_key.key[2];
    });
    SortNameKeys(keyed, pool);
    rows_.resize(keyed.size());
    pool.Start([&](int part) {
      const size_t m = keyed.size();
      for (size_t i = m * static_cast<size_t>(part) / parts; i < m * (static_cast<size_t>(part) + 1) / parts; ++i) {
        rows_[i] = MakeNameRow(in_.records[keyed[i].index]);
      }
    });
    pool.Wait();
  }

  // Fills the ranking list for one section, in ranking order: by value,
  // equal values by name. False when no name has a value other than 0 (the
  // section is then left out). `announce` tells the status line which
  // section is ranked.
  bool Rank(Section section, std::vector<RankEntry>& list, bool announce, int& minimum) {
    list.reserve(in_.records.size());
    while (true) {
      list.clear();
      if (announce) Status(static_cast<int>(section));
      bool any = false;
      bool full = false;
      // In name order, so that sorting by value alone (keeping the order of
      // equal values) gives the ranking order.
      for (const NameRow& r : rows_) {
        const int v = FieldOf(section, r);
        if (v != 0) any = true;
        if (v < minimum) continue;
        if (list.size() >= in_.capacity) {
          full = true;
          break;
        }
        list.push_back({v, r.written, r.size_hundreds, r.name});
      }
      if (!full) {
        SortByValue(list);
        return any;
      }
      // The list cannot take every name: only higher values are shown.
      ++minimum;
      if (hooks_.minimum_raised) hooks_.minimum_raised(minimum);
    }
  }

  // The minimum each section is ranked from, as ranking one section after
  // the other raises it (a raised minimum holds for the later sections),
  // with the same calls of the hooks. Counting each value once finds it in
  // one pass over the names instead of one pass per raise.
  std::vector<int> Minimums(const std::vector<SectionLayout>& sections, vm::WorkerPool& pool) {
    constexpr int kLowest = -32768;  // the fields are 16 bits at most
    constexpr size_t kValues = 65536;
    const auto parts = static_cast<size_t>(pool.parts());
    // at_least[k][v - kLowest]: names whose value in section k is v or more.
    std::vector<std::vector<std::uint32_t>> at_least(sections.size());
    pool.Start([&](int part) {
      for (size_t k = static_cast<size_t>(part); k < sections.size(); k += parts) {
        std::vector<std::uint32_t>& count = at_least[k];
        count.assign(kValues + 1, 0);
        for (const NameRow& r : rows_) ++count[static_cast<size_t>(FieldOf(sections[k].section, r) - kLowest)];
        for (size_t v = kValues; v-- > 0;) count[v] += count[v + 1];
      }
    });
    pool.Wait();
    std::vector<int> minimums;
    for (size_t k = 0; k < sections.size(); ++k) {
      const auto names_from = [&](int minimum) -> std::uint32_t {
        if (minimum <= kLowest) return at_least[k][0];
        if (minimum - kLowest >= static_cast<int>(kValues)) return 0;
        return at_least[k][static_cast<size_t>(minimum - kLowest)];
      };
      Status(static_cast<int>(sections[k].section));
      while (names_from(minimum_) > in_.capacity) {
        ++minimum_;
        if (hooks_.minimum_raised) hooks_.minimum_raised(minimum_);
        Status(static_cast<int>(sections[k].section));
      }
      minimums.push_back(minimum_);
    }
    return minimums;
  }

  // A counting sort by value that keeps the order of equal values.
  static void SortByValue(std::vector<RankEntry>& list) {
    if (list.size() < 2) return;
    int low = list[0].value;
    int high = low;
    for (const RankEntry& e : list) {
      low = std::min(low, e.value);
      high = std::max(high, e.value);
    }
    // Counts are entered one slot higher, so after summing up each slot holds the number of
    // smaller values, the first place for its own. For 3, 1, 3 the slots become 0, 1, 1, 3: the 1
    // goes to place 0, the two 3s to places 1 and 2. Values come from 8- or 16-bit fields, so the
    // table stays small.
    std::vector<std::uint32_t> start(static_cast<size_t>(high - low) + 2, 0);
    for (const RankEntry& e : list) ++start[static_cast<size_t>(e.value - low) + 1];
    for (size_t v = 1; v < start.size(); ++v) start[v] += start[v - 1];
    std::vector<RankEntry> sorted(list.size());
    // Entries are taken in their old order and each moves its slot on by one, which keeps equal
    // values in name order.
    for (const RankEntry& e : list) sorted[start[static_cast<size_t>(e.value - low)]++] = e;
    list.swap(sorted);
  }

  // The places a section shows, in the order it shows them, and the value
  // its bars are drawn against.
  struct Rows {
    std::vector<long long> places;
    int reference = 0;
  };

  Rows PrintedRows(Section section, const std::vector<RankEntry>& list) const {
    Rows rows;
    const long long count = static_cast<long long>(list.size());
    for (long long place = 1; place <= count; ++place) {
      // Leaves out the middle: with 100 names, 10 from the top and 5 from the bottom, the places 1
      // to 10 and 96 to 100 are shown. If the two ranges meet or overlap, each place still appears
      // once.
      if (place > in_.from_top && place <= count - in_.from_bottom) continue;
      rows.places.push_back(place);
      // The first shown value that is not 0.
      if (section == Section::kHighest && rows.reference == 0) {
        // The list rises, so place 1 is its last entry and the first shown value other than 0 is
        // the highest shown. Among equal values the later name therefore comes first.
        rows.reference = list[static_cast<size_t>(count - place)].value;
      }
    }
    return rows;
  }

  void SectionHead(const SectionLayout& layout, std::string& out) const {
    const int extras = static_cast<int>(layout.extra_headings.size());
    const std::string& name_heading = in_.mode == StatMode::kUser ? texts_.user : texts_.bet;
    AppendLine(out, layout.title);
    AppendLine(out, Border(kTopLeft, kTopCross, kTopTee, kTopRight, layout.x, extras));
    // The six blanks stand over the place and its ". ", the 23 characters over the name and the
    // blank after it.
    std::string heading = std::string(1, kV) + "      " + vm::PadRight(name_heading, 23) + kV;
    // A short heading is set right in 7 of the 8 columns, leaving a blank before the border.
    const std::string value_heading = layout.value_heading.size() < 8
                                          ? vm::AlignRight(layout.value_heading, 7)
                                          : layout.value_heading;
    heading += vm::PadRight(value_heading, static_cast<size_t>(layout.x)) + kBar;
    for (const std::string& h : layout.extra_headings) heading += h + kBar;
    AppendLine(out, heading);
    AppendLine(out, Border(kMidLeft, kMidCross, kMidTee, kMidRight, layout.x, extras));
  }

  // Rows [first, end) of the shown rows.
  void SectionRows(const SectionLayout& layout, const std::vector<RankEntry>& list,
                   const Rows& rows, size_t first, size_t end, BarPen& pen,
                   std::string& out) const {
    // With its cells at their normal width a row is at most 69 bytes: 31 for place and name with
    // borders, 9 for the value, 27 for three extra cells, 2 for the line end. The estimate saves
    // growing the string in the loop.
    out.reserve(out.size() + (end - first) * 72);
    const long long count = static_cast<long long>(list.size());
    for (size_t row = first; row < end; ++row) {
      const long long place = rows.places[row];
      const RankEntry& entry = list[static_cast<size_t>(count - place)];
      const int v = entry.value;
      RowBuffer line;
      line += kV;
      AppendNumber(line, place, 4, true);
      line += ". ";
      line.append(entry.name.data(), entry.name.size());  // as the tally file holds it
      line += ' ';
      line += kV;
      // The pen moves on in this section alone, by one for each row.
      if (layout.section == Section::kHighest) {
        AppendBarTo(line, pen, 35, v, rows.reference);
      } else {
        AppendNumber(line, v, 8);
      }
      line += kBar;
      AppendExtraCells(line, layout.section, entry, v, in_);
      line += kCrLf;
      out += line.view();
    }
  }

  void SectionFoot(const SectionLayout& layout, std::string& out) const {
    const int extras = static_cast<int>(layout.extra_headings.size());
    AppendLine(out, Border(kBotLeft, kBotCross, kBotTee, kBotRight, layout.x, extras));
    AppendLine(out, "");
  }

  // Once the minimums are known, no ranking list can be full: the sections
  // do not depend on each other. They are ranked side by side, and their
  // rows written in pieces side by side. Only the highest-quote section
  // draws bars; each piece starts with the fill its first bar has in order.
  void SideBySide(const std::vector<SectionLayout>& sections, vm::WorkerPool& pool) {
    std::vector<int> minimums = Minimums(sections, pool);
    const auto parts = static_cast<size_t>(pool.parts());
    std::vector<std::vector<RankEntry>> lists(sections.size());
    std::vector<char> shown(sections.size());
    std::vector<Rows> rows(sections.size());
    pool.Start([&](int part) {
      for (size_t k = static_cast<size_t>(part); k < sections.size(); k += parts) {
        shown[k] = Rank(sections[k].section, lists[k], false, minimums[k]);
        if (shown[k]) rows[k] = PrintedRows(sections[k].section, lists[k]);
      }
    });
    pool.Wait();
    struct Piece {
      size_t section, first, end;
      bool dark_next;
      std::string out;
    };
    std::vector<Piece> pieces;
    for (size_t k = 0; k < sections.size(); ++k) {
      if (!shown[k]) continue;
      const size_t n = rows[k].places.size();
      for (size_t first = 0; first < n || first == 0; first += kRowsPerPiece) {
        pieces.push_back({k, first, std::min(n, first + kRowsPerPiece),
                          pen_.dark_next() != (first % 2 == 1), {}});
        if (n == 0) break;
      }
    }
    pool.Start([&](int part) {
      for (size_t p = static_cast<size_t>(part); p < pieces.size(); p += parts) {
        Piece& piece = pieces[p];
        BarPen pen(piece.dark_next);
        SectionRows(sections[piece.section], lists[piece.section], rows[piece.section],
                    piece.first, piece.end, pen, piece.out);
      }
    });
    pool.Wait();
    // The pieces become pieces of the report as they are: not copied.
    size_t p = 0;
    for (size_t k = 0; k < sections.size(); ++k) {
      if (!shown[k]) continue;
      SectionHead(sections[k], out_);
      Flush();
      for (; p < pieces.size() && pieces[p].section == k; ++p) {
        report_.pieces.push_back(std::move(pieces[p].out));
      }
      SectionFoot(sections[k], out_);
      if (sections[k].section == Section::kHighest) pen_.Skip(rows[k].places.size());
    }
  }

  template <typename Count, typename Label>
  void Distribution(int rows, Count count, Label label) {
    const double counted = static_cast<double>(std::max<std::uint64_t>(in_.counted, 1));
    double highest = 0;
    for (int i = 0; i < rows; ++i) highest = std::max(highest, count(i) / counted * 100);
    // Rounded like the shares, so the highest row fills its bar. If the highest is 25 percent, a
    // row with 5 percent gets 40 × 5 / 25 = 8 cells.
    const int reference = static_cast<int>(vm::RoundHalfEven(highest));
    Line(std::string(1, kTopLeft) + std::string(15, kH) + kTopCross + std::string(8, kH) +
         kTopTee + std::string(40, kH) + kTopRight);
    for (int i = 0; i < rows; ++i) {
      const int share = static_cast<int>(vm::RoundHalfEven(count(i) / counted * 100));
      std::string row(1, kV);
      row += label(i);
      row += kV;
      row += vm::AlignRight(Str(count(i)), 8);
      row += kBar;
      AppendBar(row, pen_, 40, share, reference);
      row += kBar;
      Line(row);
    }
    Line(std::string(1, kBotLeft) + std::string(15, kH) + kBotCross + std::string(8, kH) +
         kBotTee + std::string(40, kH) + kBotRight);
  }

  const ReportInput& in_;
  const ReportTexts& texts_;
  const ReportHooks& hooks_;
  BarPen& pen_;
  int minimum_;
  std::string out_;  // the piece being written
  std::vector<NameRow, Unfilled<NameRow>> rows_;  // the named records in the order of their names
  ReportPieces report_;
};

}  // namespace

char BarPen::Next() {
  // The two medium shades of code page 437, ▓ and ▒, in turn, so that bars in neighbouring rows
  // can be told apart.
  const char fill = dark_next_ ? '\xB2' : '\xB1';
  dark_next_ = !dark_next_;
  return fill;
}

std::string FormatCell(double value, int decimals) {
  std::string cell;
  AppendFixed(cell, value, decimals);
  return cell;
}

void AppendBar(std::string& out, BarPen& pen, int width, int share, int reference) {
  AppendBarTo(out, pen, width, share, reference);
}

std::string Bar(BarPen& pen, int width, int share, int reference) {
  std::string bar;
  AppendBar(bar, pen, width, share, reference);
  return bar;
}

// The key of the board line's caption ("für Brett").
constexpr std::string_view kFuerBrettKey = "@FÜRBRETT"_cp437;

// The keys of the caption pass at the start of a report, and how many
// entries it takes at most.
const std::vector<std::string_view> kReportCaptionKeys = {
    "@STATERST", "@STATUSER", "@STATBET", kFuerBrettKey, "@ZEITRAUM", "@MSGSIMBRETT",
    "@USERIMBRETT", "@BETIMBRETT", "@MO", "@DI", "@MI", "@DO", "@FR", "@SA", "@SO"};
constexpr std::size_t kReportCaptionEntries = 15;

std::string FirstMissingReportKey(const Language& language, StatMode mode) {
  struct Needed {
    std::string_view key;
    bool caption;            // from the caption pass, else looked up
    bool user, subject;      // needed by a report of that mode
  };
  static const Needed kNeeded[] = {
      {"@STATBET", true, false, true},          {"@STATUSER", true, true, false},
      {kFuerBrettKey, true, true, true},       {"@ZEITRAUM", true, true, true},
      {"@MSGSIMBRETT", true, true, true},       {"@USERIMBRETT", true, true, false},
      {"@BETIMBRETT", true, false, true},       {"@MO", true, true, true},
      {"@DI", true, true, true},                {"@MI", true, true, true},
      {"@DO", true, true, true},                {"@FR", true, true, true},
      {"@SA", true, true, true},                {"@SO", true, true, true},
      {"@STATGESCHRIEBEN", false, true, false}, {"@STATGESCHRBET", false, false, true},
      {"@STATANZAHL", false, true, true},       {"@STATERHALTEN", false, true, false},
      {"@STATQUOTE", false, true, true},        {"@STATPROZ", false, true, true},
      {"@STATMAXQUOTE", false, true, true},     {"@REPPROMSG", false, true, false},
      {"@MSGPROTAG", false, true, true},        {"@MSGPROWOTAG", false, true, true},
      {"@MSGPROSTD", false, true, true},
  };
  const auto captions = language.CaptionPass(kReportCaptionKeys, kReportCaptionEntries);
  auto has_caption = [&](std::string_view key) {
    return std::any_of(captions.begin(), captions.end(), [&](const auto& entry) {
      return entry.first == key && !vm::StartsWith(entry.second, "@");
    });
  };
  for (const Needed& needed : kNeeded) {
    if (!(mode == StatMode::kUser ? needed.user : needed.subject)) continue;
    const bool found = needed.caption ? has_caption(needed.key)
                                      : language.Lookup(needed.key).text != kHelpfileCorrupt;
    if (!found) return std::string(needed.key);
  }
  return {};
}

ReportTexts LoadReportTexts() {
  ReportTexts t;
  const auto& language = Settings().LanguageFile;
  if (language) {
    for (const auto& [key, text] :
         language->CaptionPass(kReportCaptionKeys, kReportCaptionEntries)) {
      if (key == "@STATERST") t.erst = text;
      else if (key == "@STATUSER") t.user = text;
      else if (key == "@STATBET") t.bet = text;
      else if (key == kFuerBrettKey) t.fuer_brett = text;
      else if (key == "@ZEITRAUM") t.zeitraum = text;
      else if (key == "@MSGSIMBRETT") t.msgs_im_brett = text;
      else if (key == "@USERIMBRETT") t.user_im_brett = text;
      else if (key == "@BETIMBRETT") t.bet_im_brett = text;
      else if (key == "@SO") t.weekdays[1] = text;
      else if (key == "@MO") t.weekdays[2] = text;
      else if (key == "@DI") t.weekdays[3] = text;
      else if (key == "@MI") t.weekdays[4] = text;
      else if (key == "@DO") t.weekdays[5] = text;
      else if (key == "@FR") t.weekdays[6] = text;
      else if (key == "@SA") t.weekdays[7] = text;
    }
  }
  for (size_t d = 1; d <= 7; ++d) t.weekdays[d] = vm::PadRight(t.weekdays[d], 13) + " ";
  auto lookup = [](std::string_view key) { return LookupText(key).text; };
  t.geschrieben = lookup("@STATGESCHRIEBEN");
  t.geschr_bet = lookup("@STATGESCHRBET");
  t.anzahl = lookup("@STATANZAHL");
  t.erhalten = lookup("@STATERHALTEN");
  t.quote = lookup("@STATQUOTE");
  t.proz = lookup("@STATPROZ");
  t.max_quote = lookup("@STATMAXQUOTE");
  t.rep_pro_msg = lookup("@REPPROMSG");
  t.msg_pro_tag = lookup("@MSGPROTAG");
  t.msg_pro_wotag = lookup("@MSGPROWOTAG");
  t.msg_pro_std = lookup("@MSGPROSTD");
  return t;
}

std::size_t ReportPieces::size() const {
  std::size_t n = 0;
  for (const std::string& piece : pieces) n += piece.size();
  return n;
}

std::string ReportPieces::Joined() const {
  std::string text;
  // Adds up the sizes first, so that joining copies each piece once without growing the text.
  text.reserve(size());
  for (const std::string& piece : pieces) text += piece;
  return text;
}

ReportPieces BuildReportPieces(const ReportInput& input, const ReportTexts& texts,
                               const ReportHooks& hooks, BarPen& pen) {
  return ReportBuilder(input, texts, hooks, pen).Build();
}

std::string BuildReport(const ReportInput& input, const ReportTexts& texts,
                        const ReportHooks& hooks, BarPen& pen) {
  return BuildReportPieces(input, texts, hooks, pen).Joined();
}

}  // namespace vmconf::stats
