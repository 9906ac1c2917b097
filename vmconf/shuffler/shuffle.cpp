#include "vmconf/shuffler/shuffle.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "common/cp437.h"
#include "common/files.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "vmconf/shuffler/buffer_scan.h"
#include "vmconf/shuffler/fido_lines.h"

using namespace vm::literals;

namespace vmconf::shuffler {
namespace {

// A changed-message list holds a line per changed message of one box.
constexpr std::uint64_t kChangedListLimit = 64ull * 1024 * 1024;

// The MAILER:, LEN: and empty lines that close every rewritten header.
void AppendHeaderTail(std::string& header, std::string_view mailer, std::uint64_t length) {
  header += "MAILER: ";
  header += mailer;
  header += "\r\nLEN:";
  header += vm::SignedText(static_cast<long long>(length));
  header += "\r\n\r\n";
}

// Passes a body read through a sink to the line finder.
class FinderSink : public vm::Sink {
 public:
  explicit FinderSink(FidoLineFinder& finder) : finder_(finder) {}
  vm::Status Write(std::string_view data) override {
    finder_.Feed(data);
    return {};
  }

 private:
  FidoLineFinder& finder_;
};

// Writes the chosen message from its whole body, held in memory: for new
// texts with line ends of their own, where only the whole body tells where
// the lines they make lie.
vm::Status WriteWholeChangedBody(BufferScanner& scanner, const BufferMessage& message,
                                 const RewriteRequest& request, std::string& header,
                                 vm::Sink& out) {
  std::string body;
  vm::Status status = scanner.ReadBody(message, &body);
  if (!status.ok()) return status;
  body = ReplaceFidoLines(body, request.tearline, request.origin, FidoAddressOf(message.sender));
  AppendHeaderTail(header, message.mailer, body.size());
  status = out.Write(header);
  if (status.ok()) status = out.Write(body);
  return status;
}

// Plans the new tearline and origin from the lines the finder has seen and
// writes the header with the body's new length, then the body piece by
// piece: the new lines as they are, the old bytes around them through
// copy. *planned is false, with nothing written, where no plan fits: the
// caller then writes the whole body anew.
vm::Status WritePlannedBody(FidoLineFinder& finder, const BufferMessage& message,
                            const RewriteRequest& request, std::string& header, vm::Sink& out,
                            const std::function<vm::Status(const FidoEditPiece&)>& copy,
                            bool* planned) {
  const FidoLines lines = finder.Finish();
  std::vector<FidoEditPiece> pieces;
  *planned = PlanFidoReplacement(lines, finder.size(), finder.EndsWithCrLf(), request.tearline,
                                 request.origin, FidoAddressOf(message.sender), &pieces);
  if (!*planned) return {};
  std::uint64_t length = 0;
  for (const FidoEditPiece& piece : pieces) length += piece.size();
  AppendHeaderTail(header, message.mailer, length);
  vm::Status status = out.Write(header);
  for (const FidoEditPiece& piece : pieces) {
    if (!status.ok()) return status;
    status = piece.copy ? copy(piece) : out.Write(piece.text);
  }
  return status;
}

// Writes the chosen message with its new tearline and origin. The body is
// read twice, in pieces: once to find the two lines, once to copy it around
// them, so that a body of any size needs little memory.
vm::Status WriteChangedMessage(BufferScanner& scanner, const BufferMessage& message,
                               const RewriteRequest& request, std::string& header,
                               vm::Sink& out) {
  FidoLineFinder finder;
  FinderSink finder_sink(finder);
  vm::Status status = scanner.CopyBodyRange(message, 0, message.length, finder_sink);
  if (!status.ok()) return status;
  bool planned = false;
  status = WritePlannedBody(finder, message, request, header, out, [&](const FidoEditPiece& piece) {
    return scanner.CopyBodyRange(message, piece.from, piece.to, out);
  }, &planned);
  if (!planned) return WriteWholeChangedBody(scanner, message, request, header, out);
  if (!status.ok()) return status;
  return scanner.SkipBody(message);
}

// Appends the old buffer's bytes [offset, offset + length) to out: copied by
// the host where the offsets allow it (see BufferedSink::CopyFromFile), else
// read straight into the sink's buffer.
vm::Status CopyOldBytes(vm::File& file, std::uint64_t offset, std::uint64_t length,
                        vm::BufferedSink& out) {
  vm::Status status;
  if (!out.CopyFromFile(file, offset, length, &status)) status = out.ReadFrom(file, offset, length);
  return status;
}

// The first byte of the chosen body from which its lines are looked at: the
// start of a tearline line, found by reading the body backwards from its end
// in blocks, or 0 when it has none.
vm::Status TearlineSearchStart(BufferScanner& scanner, const BufferMessage& message,
                               std::uint64_t* start) {
  constexpr std::uint64_t kBlock = 64 * 1024;
  // Each block reaches this far into the one behind it, so that a tearline
  // line's "\r\n--- " or "\r\n---\r\n" never falls between two blocks.
  constexpr std::uint64_t kOverlap = 8;
  std::string window;
  std::uint64_t end = message.length;
  while (end > 0) {
    const std::uint64_t begin = end > kBlock ? end - kBlock : 0;
    const std::uint64_t to = std::min(message.length, end + kOverlap);
    vm::Status status = scanner.ReadBodyRange(message, begin, to, &window);
    if (!status.ok()) return status;
    const std::size_t found = LastTearlineIn(window, begin == 0, to == message.length);
    if (found != kNoLine) {
      *start = begin + found;
      return {};
    }
    end = begin;
  }
  *start = 0;
  return {};
}

// The chosen message the fast way. Only the lines from the last tearline on
// decide what changes (the origin is looked for behind it), so only the end
// of the body from a tearline on goes through the line finder, and the rest
// is copied around the changed lines by the host where the offsets allow it:
// where the new LEN: keeps its number of digits, the body's front lies at the
// same offset in the old and the new buffer.
vm::Status WriteChangedMessageFast(BufferScanner& scanner, const BufferMessage& message,
                                   const RewriteRequest& request, std::string& header,
                                   vm::BufferedSink& out) {
  std::uint64_t start = 0;
  vm::Status status = TearlineSearchStart(scanner, message, &start);
  if (!status.ok()) return status;
  FidoLineFinder finder(start);
  FinderSink finder_sink(finder);
  status = scanner.CopyBodyRange(message, start, message.length, finder_sink);
  if (!status.ok()) return status;
  bool planned = false;
  status = WritePlannedBody(finder, message, request, header, out, [&](const FidoEditPiece& piece) {
    return CopyOldBytes(scanner.file(), message.body_offset + piece.from, piece.size(), out);
  }, &planned);
  if (!planned) return WriteWholeChangedBody(scanner, message, request, header, out);
  return status;
}

// The header as the rewrite writes it (without the empty lines before it).
void RewrittenHeader(const BufferMessage& message, std::string& header) {
  header.clear();
  for (const std::string& line : message.lines) {
    if (IsLengthLine(line) || IsMailerLine(line)) continue;
    header += line;
    header += "\r\n";
  }
}

// Writes the next message the scanner finds as the rewrite makes it (its
// empty lines before it included), the chosen one the given way; *end when
// there was none.
vm::Status WriteNextMessage(BufferScanner& scanner, const RewriteRequest& request,
                            const std::string& wanted, RewriteWay way, BufferMessage& message,
                            std::string& header, vm::BufferedSink& out, bool* end) {
  vm::Status status = scanner.Next(&message, end);
  if (!status.ok()) return status;
  for (int i = 0; i < message.empty_lines_before; ++i) {
    status = out.Write("\r\n");
    if (!status.ok()) return status;
  }
  if (*end) return {};
  RewrittenHeader(message, header);
  if (!wanted.empty() && message.mid == wanted) {
    return way == RewriteWay::kFast
               ? WriteChangedMessageFast(scanner, message, request, header, out)
               : WriteChangedMessage(scanner, message, request, header, out);
  }
  AppendHeaderTail(header, message.mailer, message.length);
  status = out.Write(header);
  if (status.ok()) status = scanner.CopyBody(message, out);
  return status;
}

// A piece of the new buffer: the old bytes [from, to) as they are, or the
// message that begins at from written anew.
struct Span {
  std::uint64_t from = 0;
  std::uint64_t to = 0;
  bool as_is = false;
};

// The plan's spans on their way from the thread that reads the headers to
// the one that writes the new buffer, in batches.
class SpanQueue {
 public:
  // Hands the batch over (the planner); *spans is left empty.
  void Put(std::vector<Span>* spans) {
    {
      std::lock_guard lock(mutex_);
      queued_.insert(queued_.end(), spans->begin(), spans->end());
    }
    ready_.notify_one();
    spans->clear();
  }
  // The plan is complete, or it failed: then the writer stops at once.
  void Finish(bool failed) {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      failed_ = failed;
    }
    ready_.notify_one();
  }
  // The spans handed over since the last call into *spans (the writer),
  // waiting for some; false once the plan is complete and all are taken,
  // or when it failed.
  bool Take(std::vector<Span>* spans) {
    spans->clear();
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return !queued_.empty() || finished_; });
    if (failed_ || queued_.empty()) return false;
    spans->swap(queued_);
    return true;
  }
  // The writer failed: the planner stops at its next message.
  void GiveUp() { given_up_ = true; }
  bool given_up() const { return given_up_; }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<Span> queued_;
  bool finished_ = false;
  bool failed_ = false;
  std::atomic<bool> given_up_{false};
};

// The planner hands its spans over each time it has planned this many more
// bytes of the old buffer, and cuts a run of unchanged messages at a multiple
// of it, so that the host copies the run's blocks whole.
constexpr std::uint64_t kHandOver = 1024 * 1024;

// Reads the headers only (each body is skipped by its length) and plans the
// new buffer: every message whose header the rewrite writes back byte for
// byte and whose body stays is copied as it is, the others are written anew.
// Most of a buffer is such messages (a buffer rewritten once is in that form
// throughout), so most bytes are copied without being looked at again, the
// front up to the chosen message by the host. The spans go to the writer
// through `queue` as they are planned; the planner stops early when the
// writer gives up.
vm::Status PlanRewrite(BufferScanner& scanner, const std::string& wanted, SpanQueue& queue,
                       RewriteResult* result) {
  BufferMessage message;
  std::string header;
  std::vector<Span> spans;
  std::uint64_t as_is_from = 0;  // the old bytes from here on come back unchanged
  std::uint64_t next_from = 0;   // where the next message's reading begins
  std::uint64_t handed_at = 0;   // the plan up to here is handed over
  const auto anew = [&](std::uint64_t to) {
    if (as_is_from < next_from) spans.push_back({as_is_from, next_from, true});
    spans.push_back({next_from, to, false});
    as_is_from = to;
  };
  while (!queue.given_up()) {
    bool end = false;
    vm::Status status = scanner.Next(&message, &end);
    if (!status.ok()) return status;
    const std::uint64_t empty_lines = 2u * static_cast<std::uint64_t>(message.empty_lines_before);
    if (end) {
      // Only empty lines may be left; anything else goes the plain way.
      if (scanner.FileSize() - next_from != empty_lines) anew(scanner.FileSize());
      if (as_is_from < scanner.FileSize()) spans.push_back({as_is_from, scanner.FileSize(), true});
      queue.Put(&spans);
      return {};
    }
    ++result->messages;
    const bool chosen = !wanted.empty() && message.mid == wanted;
    if (chosen) ++result->changed;
    RewrittenHeader(message, header);
    AppendHeaderTail(header, message.mailer, message.length);
    const std::uint64_t body_end = message.body_offset + message.length;
    if (chosen || header != scanner.raw_header() ||
        message.header_offset + header.size() != message.body_offset ||
        message.header_offset - next_from != empty_lines) {
      anew(body_end);
    }
    next_from = body_end;
    if (next_from - handed_at >= kHandOver) {
      const std::uint64_t cut = next_from / kHandOver * kHandOver;
      if (as_is_from < cut) {
        spans.push_back({as_is_from, cut, true});
        as_is_from = cut;
      }
      queue.Put(&spans);
      handed_at = next_from;
    }
    status = scanner.SkipBody(message);
    if (!status.ok()) return status;
  }
  return {};
}

// The plain way: message by message, each header read and written anew.
vm::Status WriteEveryMessage(BufferScanner& scanner, const RewriteRequest& request,
                             const std::string& wanted, vm::BufferedSink& out, RewriteResult* result) {
  BufferMessage message;
  std::string header;
  while (true) {
    bool end = false;
    if (vm::Status status = WriteNextMessage(scanner, request, wanted, RewriteWay::kPlain, message,
                                                 header, out, &end);
        !status.ok()) {
      return status;
    }
    if (end) return {};
    ++result->messages;
    if (!wanted.empty() && message.mid == wanted) ++result->changed;
  }
}

// The fast way: the plan is made on a second thread while this one writes
// the spans planned so far, so that reading the headers (about a fifth of
// the time of the whole rewrite) takes no time of its own. The unchanged
// part, the whole front up to the chosen message in particular, is copied by
// the host where the offsets allow it (see BufferedSink::CopyFromFile); the
// rest goes through aligned writes. A damaged buffer is reported before a
// failed write.
vm::Status WriteAlongThePlan(BufferScanner& scanner, const RewriteRequest& request,
                             const std::string& wanted, vm::WorkerPool& pool, vm::BufferedSink& out,
                             RewriteResult* result) {
  std::unique_ptr<BufferScanner> planner = scanner.Another();
  SpanQueue queue;
  vm::Status plan_status;
  pool.Start([&](int) {
    plan_status = PlanRewrite(*planner, wanted, queue, result);
    queue.Finish(!plan_status.ok());
  });
  BufferMessage message;
  std::string header;
  std::vector<Span> spans;
  vm::Status status;
  while (status.ok() && queue.Take(&spans)) {
    for (const Span& span : spans) {
      if (span.as_is) {
        status = CopyOldBytes(scanner.file(), span.from, span.to - span.from, out);
      } else {
        bool end = false;
        status = scanner.Seek(span.from);
        if (status.ok()) {
          status = WriteNextMessage(scanner, request, wanted, RewriteWay::kFast, message, header,
                                    out, &end);
        }
      }
      if (!status.ok()) break;
    }
  }
  if (!status.ok()) queue.GiveUp();
  pool.Wait();
  return plan_status.ok() ? status : plan_status;
}

}  // namespace

vm::Status RewriteBuffer(const RewriteRequest& request, RewriteResult* result, RewriteWay way) {
  *result = RewriteResult{};
  const std::string wanted = vm::Trim(request.mid);
  std::unique_ptr<BufferScanner> scanner;
  vm::Status status = BufferScanner::Open(request.buffer_path, &scanner);
  if (!status.ok()) return status;
  // What the buffer was when the reading began: the new one replaces it only
  // while it still is that file, so a message appended meanwhile is never
  // dropped.
  vm::FileStamp read_stamp;
  status = scanner->Stamp(&read_stamp);
  if (!status.ok()) return status;
  // The fast way's planner, started before there is a temporary file that
  // a failure to start it could leave behind.
  vm::WorkerPool pool(way == RewriteWay::kFast ? 1 : 0);
  std::unique_ptr<vm::AtomicWriter> writer;
  status = vm::Files().CreateAtomic(scanner->path(), &writer);
  if (!status.ok()) return status;
  writer->set_expected(read_stamp);
  // Until Commit the old buffer stays; every early return drops the new one.
  // The fast way's sink writes its full blocks on a thread of its own, so
  // that the host's work on them overlaps with the messages written anew (a
  // buffer as CrossPoint leaves it holds only such messages); the same bytes
  // reach the file in the same pieces either way.
  const std::unique_ptr<vm::BufferedSink> out =
      way == RewriteWay::kFast ? std::make_unique<vm::ThreadedSink>(*writer)
                               : std::make_unique<vm::BufferedSink>(*writer);

  status = way == RewriteWay::kPlain ? WriteEveryMessage(*scanner, request, wanted, *out, result)
                                     : WriteAlongThePlan(*scanner, request, wanted, pool, *out, result);
  if (status.ok()) status = out->Flush();
  if (!status.ok()) return status;
  if (result->changed == 0) {
    return vm::Status::Error("Die Nachricht "_cp437 + wanted +
                             " steht nicht mehr im Puffer "_cp437 + scanner->path() +
                             ". Es wurde nichts verändert."_cp437);
  }

  // The list first: should the replacement fail after it, the update later
  // merely copies an unchanged message once more.
  std::vector<std::string> changed;
  vm::FileStamp list_stamp;
  status = ReadChangedList(request.vm_dir, &changed, &list_stamp);
  if (!status.ok()) return status;
  const std::vector<std::string> listed_before = changed;
  if (std::find(changed.begin(), changed.end(), wanted) == changed.end()) {
    changed.push_back(wanted);
    status = WriteChangedList(request.vm_dir, changed, &list_stamp);
    if (!status.ok()) return status;
    status = vm::Files().Stamp(vm::JoinPath(request.vm_dir, kChangedListName), &list_stamp);
    if (!status.ok()) return status;
  }
  status = writer->Commit();
  // The buffer stayed as it was: so does the list, where it can be put back.
  if (!status.ok() && changed != listed_before) {
    (void)WriteChangedList(request.vm_dir, listed_before, &list_stamp);
  }
  return status;
}

vm::Status ReadChangedList(const std::string& vm_dir, std::vector<std::string>* mids,
                           vm::FileStamp* stamp) {
  mids->clear();
  const std::string path = vm::JoinPath(vm_dir, kChangedListName);
  vm::FileStamp read_stamp;
  vm::Status status = vm::Files().Stamp(path, &read_stamp);
  if (!status.ok()) return status;
  if (stamp != nullptr) *stamp = read_stamp;
  if (!read_stamp.exists()) return {};
  // The list is a work file of ours: a link found under its name is
  // refused, not read.
  std::string data;
  status = vm::Files().ReadAll(path, &data, kChangedListLimit, vm::OpenMode::kReadPrivate);
  if (!status.ok()) return status;
  for (std::string_view line : vm::SplitLines(data, vm::LoneCr::kEndsLine)) {
    std::string trimmed = vm::Trim(line);
    if (!trimmed.empty()) mids->push_back(std::move(trimmed));
  }
  return {};
}

vm::Status WriteChangedList(const std::string& vm_dir, const std::vector<std::string>& mids,
                            const vm::FileStamp* expected) {
  const std::string path = vm::JoinPath(vm_dir, kChangedListName);
  if (mids.empty()) {
    vm::FileStamp now;
    vm::Status status = vm::Files().Stamp(path, &now);
    if (!status.ok()) return status;
    if (expected != nullptr && !(now == *expected)) {
      return vm::Status::Conflict(vm::ChangedMessage(path));
    }
    return now.exists() ? vm::Files().Remove(path) : vm::Status{};
  }
  std::string data;
  for (const std::string& mid : mids) {
    data += mid;
    data += "\r\n";
  }
  // Written fresh and private, renamed over the name itself; a link found
  // there is refused and its target left alone.
  return vm::Files().ReplaceAll(path, data, expected, nullptr, vm::ReplaceKind::kPrivateWork);
}

vm::Status ClearWorkFiles(const std::string& vm_dir) {
  for (std::string_view name : {kChangedListName, kTempBufferName}) {
    const std::string path = vm::JoinPath(vm_dir, name);
    if (!vm::Files().Exists(path)) continue;
    vm::Status status = vm::Files().Remove(path);
    if (!status.ok()) return status;
  }
  return {};
}

}  // namespace vmconf::shuffler
