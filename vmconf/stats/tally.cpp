#include "vmconf/stats/tally.h"

#include <algorithm>

#include "common/cp437.h"
#include "common/text.h"

namespace vmconf::stats {

namespace {

std::int16_t Saturated(int64_t value) {
  return static_cast<std::int16_t>(std::clamp<int64_t>(value, 0, xp::kTallyMax));
}

xp::TallyRecord MakeRecord(const std::string& name, int max_quote, int received, int written,
                           int average_quote, int size) {
  xp::TallyRecord record;
  record.name = name;
  record.max_quote = static_cast<std::uint8_t>(max_quote);
  record.received = Saturated(received);
  record.written = Saturated(written);
  record.average_quote = static_cast<std::uint8_t>(average_quote);
  record.size_hundreds = Saturated(size);
  return record;
}

}  // namespace

std::string TallyName(std::string_view name) {
  std::string out(name.substr(0, xp::kTallyNameWidth));
  out.resize(xp::kTallyNameWidth, ' ');
  return out;
}

bool IsBlankName(std::string_view name22) {
  return name22.find_first_not_of(' ') == std::string_view::npos;
}

int64_t Tally::Find(const std::string& upper22) const {
  const auto it = index_.find(upper22);
  return it == index_.end() ? -1 : static_cast<int64_t>(it->second);
}

void Tally::Append(xp::TallyRecord record, std::string upper22) {
  index_.emplace(std::move(upper22), records_.size());
  records_.push_back(std::move(record));
}

void Tally::Count(std::string_view writer, std::string_view recipient, int quote,
                  int64_t text_length) {
  const std::string w = TallyName(writer);
  const std::string r = TallyName(recipient);
  std::string upper_w = vm::UpperCp437(w);
  std::string upper_r = vm::UpperCp437(r);
  // The size in units of 100 bytes, a half to the even neighbour; a damaged
  // negative length adds nothing.
  const int64_t s = static_cast<int64_t>(vm::RoundHalfEven(
      static_cast<double>(std::max<int64_t>(text_length, 0)) / 100.0));
  quote = std::clamp(quote, 0, 100);

  const int64_t found_w = Find(upper_w);
  const int64_t found_r = Find(upper_r);
  if (found_w >= 0) {
    xp::TallyRecord& record = records_[static_cast<size_t>(found_w)];
    record.written = Saturated(int64_t{record.written} + 1);
    const int n = record.written;
    record.size_hundreds = Saturated(int64_t{record.size_hundreds} + s);
    record.max_quote = static_cast<std::uint8_t>(std::max<int>(record.max_quote, quote));
    const double average =
        vm::RoundHalfEven((static_cast<double>(n - 1) * record.average_quote + quote) / n);
    record.average_quote =
        static_cast<std::uint8_t>(average >= 0 && average <= 100 ? average : 0);
  }
  // Tested after the writer's update: a message from A to A counts both on
  // the one record.
  if (found_r >= 0) {
    xp::TallyRecord& record = records_[static_cast<size_t>(found_r)];
    record.received = Saturated(int64_t{record.received} + 1);
  }
  const int size = static_cast<int>(std::min<int64_t>(s, xp::kTallyMax));
  if (found_w < 0 && found_r < 0 && upper_w == upper_r) {
    Append(MakeRecord(w, quote, 1, 1, quote, size), std::move(upper_w));
    return;
  }
  if (found_w < 0) Append(MakeRecord(w, quote, 0, 1, quote, size), std::move(upper_w));
  if (found_r < 0) Append(MakeRecord(r, 0, 1, 0, 0, 0), std::move(upper_r));
}

std::string Tally::FileBytes() const {
  std::string bytes;
  bytes.reserve(records_.size() * xp::kTallyRecordSize);
  for (const xp::TallyRecord& record : records_) bytes += xp::EncodeTallyRecord(record);
  return bytes;
}

}  // namespace vmconf::stats
