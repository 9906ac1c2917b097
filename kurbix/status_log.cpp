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

bool WriteEntry(std::string_view path, EntryKind kind, const std::tm& now,
                std::string_view log_text, const OriginalMessage& original) {
  vm::FileSystem& fs = vm::Files();
  std::string text = FormatEntry(now, log_text, original);
  vm::FileStamp before;
  if (!fs.Stamp(path, &before).ok()) return false;
  // Append mode: the entry lands behind whatever another run wrote; a link
  // planted under the name is refused.
  std::unique_ptr<vm::File> file;
  if (!fs.Open(path, vm::OpenMode::kAppend, &file).ok()) return false;
  // Parallel runs take turns, so an entry is never split.
  if (!file->Lock(vm::LockWait::kShortWait).ok()) return false;
  std::uint64_t size = 0;
  if (!file->Size(&size).ok()) return false;
  // Under the lock, an empty status mail is a new one: it gets its head.
  if (kind == EntryKind::kStatusMail && size == 0) text = StatusMailHead() + text;
  std::uint64_t landed = 0;
  vm::Status s = file->Append(text, &landed);
  if (s.ok()) s = file->Sync();
  if (s.ok() && !before.exists()) s = fs.SyncDirectory(path);
  if (s.ok()) s = file->Close();
  if (s.ok()) return true;
  // Whatever part of the entry reached the file goes again.
  (void)file->CutBack(landed, text.size());
  // A new file that holds no whole entry would give CrossPoint a broken
  // status mail.
  std::uint64_t left = 0;
  if (!before.exists() && file->Size(&left).ok() && left == 0) (void)fs.Remove(path);
  return false;
}

}  // namespace kurbix
