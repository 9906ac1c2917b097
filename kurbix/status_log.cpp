#include "kurbix/status_log.h"

#include <cstdint>
#include <memory>

#include "common/files.h"
#include "common/text.h"
#include "kurbix/command_line.h"

namespace kurbix {
namespace {

std::string TwoDigits(int value) { return vm::PadZero(std::to_string(value), 2); }

}  // namespace

std::string FormatEntry(const std::tm& now, std::string_view log_text,
                        const OriginalMessage& original) {
  std::string entry = TwoDigits(now.tm_mday) + "." + TwoDigits(now.tm_mon + 1) + "." +
                      TwoDigits((now.tm_year + 1900) % 100) + " " + TwoDigits(now.tm_hour) +
                      ":" + TwoDigits(now.tm_min) + ":" + TwoDigits(now.tm_sec) + "  ";
  entry.append(log_text);
  entry += "\r\n";
  if (!original.recipient.empty() && !original.sender.empty()) {
    const std::string indent(19, ' ');
    entry += indent + "Empfaenger: " + original.recipient + "\r\n";
    entry += indent + "Absender:   " + original.sender + "\r\n";
    entry += indent + "Betreff:    " + original.subject + "\r\n";
  }
  return entry;
}

std::string StatusMailHead() {
  return std::string("Empfaenger: /\xAFKurbix\r\n") +
         "Betreff: Kurbix-StatusMail\r\n"
         "\r\n"
         "Folgende Arbeiten hat Kurbix " + kVersion +
         " mit dem letzten Aufruf erledigt:\r\n"
         "\r\n";
}

namespace {

// A missing file is made whole in one step: the head and the entry go into
// a fresh hidden file beside it, which then takes the name only while the
// name is still free. So no run ever sees the new file empty or half
// written, and a failure leaves nothing that would have to be removed
// (which a run beside this one might have opened meanwhile). False in
// *taken when another run made the file first.
bool WriteNewFile(std::string_view path, EntryKind kind, const std::string& entry, bool* taken) {
  *taken = false;
  std::unique_ptr<vm::AtomicWriter> writer;
  if (!vm::Files().CreateAtomic(path, &writer).ok()) return false;
  writer->set_expected(vm::FileStamp());
  vm::Status s = writer->Write(kind == EntryKind::kStatusMail ? StatusMailHead() + entry : entry);
  if (s.ok()) s = writer->Commit();
  // The name is taken (or the new file is already locked by a run appending
  // to it).
  if (!s.ok() && s.conflict()) *taken = true;
  return s.ok();
}

// Opens path for appending under its lock, while the name still names the
// locked file (CrossPoint takes the status mail away when it files it; an
// entry must not go into a file that has no name any more).
bool OpenLocked(std::string_view path, std::unique_ptr<vm::File>* file) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (!vm::Files().Open(path, vm::OpenMode::kAppend, file).ok()) return false;
    // Parallel runs take turns, so an entry is never split.
    if (!(*file)->Lock(vm::LockWait::kShortWait).ok()) return false;
    vm::FileStamp mine;
    vm::FileStamp named;
    if (!(*file)->Stamp(&mine).ok() || !vm::Files().Stamp(path, &named).ok()) return false;
    if (mine.device == named.device && mine.inode == named.inode) return true;
    file->reset();
  }
  return false;
}

// Appends to an existing file, in append mode under its lock.
bool AppendEntry(std::string_view path, EntryKind kind, std::string entry) {
  std::unique_ptr<vm::File> file;
  if (!OpenLocked(path, &file)) return false;
  std::uint64_t size = 0;
  if (!file->Size(&size).ok()) return false;
  // Under the lock, an empty status mail (one another program emptied)
  // gets its head.
  if (kind == EntryKind::kStatusMail && size == 0) entry = StatusMailHead() + entry;
  std::uint64_t landed = 0;
  vm::Status s = file->Append(entry, &landed);
  if (s.ok()) s = file->Sync();
  if (s.ok()) s = file->Close();
  if (s.ok()) return true;
  // Whatever part of the entry reached the file goes again.
  (void)file->CutBack(landed, entry.size());
  return false;
}

}  // namespace

bool WriteEntry(std::string_view path, EntryKind kind, const std::tm& now,
                std::string_view log_text, const OriginalMessage& original) {
  vm::FileSystem& fs = vm::Files();
  const std::string entry = FormatEntry(now, log_text, original);
  vm::FileStamp before;
  if (!fs.Stamp(path, &before).ok()) return false;
  if (!before.exists()) {
    bool taken = false;
    if (WriteNewFile(path, kind, entry, &taken)) return true;
    // Another run made it meanwhile: the entry goes behind its own.
    if (!taken) return false;
  }
  // Append mode: the entry lands behind whatever another run wrote; a link
  // planted under the name is refused.
  return AppendEntry(path, kind, entry);
}

}  // namespace kurbix
