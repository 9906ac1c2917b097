/*
 * Hands out a stored message piece by piece: Start sets the position, ReadLine cuts header lines
 * from a carry buffer refilled block by block, and ReadText takes the text from that buffer or
 * from the source. position_ runs ahead of the caller by the bytes still pending, which ReadText
 * relies on to find the text's first byte. A read error stays in status_ until the next Start.
 */
#include "vmconf/xpbase/message_reader.h"

#include <algorithm>

#include "common/cp437.h"

using namespace vm::literals;

namespace vmconf::xp {

vm::Status MemorySource::ReadAt(std::uint64_t offset, std::size_t length, std::string& out) {
  out.clear();
  // An offset at or past the end gives an empty result with an ok status; the check also keeps the
  // subtraction below from wrapping.
  if (offset < bytes_.size()) {
    out.assign(bytes_, static_cast<std::size_t>(offset),
               std::min<std::uint64_t>(length, bytes_.size() - offset));
  }
  return {};
}

void MessageLineReader::Start(std::uint64_t position) {
  position_ = position;
  carry_.clear();
  taken_ = 0;
  status_ = vm::Status();
}

MessageLine MessageLineReader::ReadLine() {
  MessageLine line;
  ReadLine(line);
  return line;
}

void MessageLineReader::ReadLine(MessageLine& line) {
  while (true) {
    const std::size_t lf = carry_.find('\n', taken_);
    if (lf != std::string::npos) {
      line.text.assign(carry_, taken_, lf + 1 - taken_);
      line.end_of_file = false;
      taken_ = lf + 1;
      return;
    }
    const std::uint64_t size = source_->Size();
    if (!status_.ok() || position_ >= size) {
      // Nothing pending: the message (or file) is over. Something pending
      // without a line end: the end of the file cut the line off.
      line.text.assign(Pending() > 0 ? kCutLineMarker : std::string_view());
      line.end_of_file = true;
      carry_.clear();
      taken_ = 0;
      return;
    }
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kLineBlockSize, size - position_));
    vm::Status read = source_->ReadAt(position_, want, block_);
    // An ok but empty read must count as an error too: position_ would stand still and the loop
    // would never end.
    if (!read.ok() || block_.empty()) {
      if (status_.ok()) {
        status_ = read.ok() ? vm::Status::Error("Die Speicherdatei ist kürzer als erwartet."_cp437) : read;
      }
      continue;  // reports the end on the next pass
    }
    position_ += block_.size();
    // Handed-out bytes go first, so the limit counts only the unfinished line. From an empty
    // carry, 162 full blocks reach 32400; the 163rd drops them and starts afresh.
    carry_.erase(0, taken_);
    taken_ = 0;
    // An endless line must not grow without bound: its front part goes.
    if (carry_.size() + block_.size() > kPendingLimit) carry_.clear();
    carry_ += block_;
  }
}

MessageText MessageLineReader::ReadText(std::int64_t length) {
  MessageText result;
  if (length < 0) {
    result.outcome = TextOutcome::kNegative;
    return result;
  }
  if (length == 0) {
    result.outcome = TextOutcome::kEmpty;
    return result;
  }
  if (length > static_cast<std::int64_t>(kMaxTextLength)) {
    Unread();
    result.text = std::string(kOverflowMarker);
    result.outcome = TextOutcome::kOverflow;
    return result;
  }
  const auto wanted = static_cast<std::size_t>(length);
  // Only a surplus is served from the carry. With 10 bytes pending and a length of 10, Unread
  // steps back 10 and they are read again.
  if (Pending() > wanted) {
    result.text.assign(carry_, taken_, wanted);
    taken_ += wanted;
    result.outcome = TextOutcome::kRead;
    return result;
  }
  Unread();
  vm::Status read = source_->ReadAt(position_, wanted, result.text);
  if (!read.ok()) {
    if (status_.ok()) status_ = read;
    result.text.clear();
    result.outcome = TextOutcome::kReadError;
    return result;
  }
  position_ += result.text.size();
  result.outcome = result.text.size() == wanted ? TextOutcome::kRead : TextOutcome::kCutOff;
  return result;
}

void MessageLineReader::Unread() {
  position_ -= Pending();
  carry_.clear();
  taken_ = 0;
}

std::int64_t ParseLenValue(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && value[i] == ' ') ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
    negative = value[i] == '-';
    ++i;
  }
  std::int64_t number = 0;
  constexpr std::int64_t kCap = 0xFFFFFFFFLL;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    // Capping at each digit keeps the product inside 64 bits, and further digits leave the cap
    // unchanged: twenty nines give 4294967295.
    number = std::min(kCap, number * 10 + (value[i] - '0'));
  }
  return negative ? -number : number;
}

}  // namespace vmconf::xp
