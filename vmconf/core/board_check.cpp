#include "vmconf/core/board_check.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <mutex>

#include "common/cp437.h"
#include "common/files.h"
#include "vmconf/core/run.h"
#include "vmconf/core/services.h"
#include "vmconf/xpbase/message_base.h"

namespace vmconf {

namespace {

constexpr std::string_view kCreationBody = "Please delete me... |-]\r\n";

std::string TodayDate8() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

}  // namespace

std::string ComposeBoardCreation(std::string_view name, std::string_view date8,
                                 std::string_view mid_number) {
  // Built piece by piece: g++ 12 warns falsely (-Wrestrict) about
  // literal + std::string in optimised builds.
  std::string message;
  auto line = [&message](std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) message += piece;
    message += "\r\n";
  };
  line({"EMP: /", name});
  line({"BET: VMConf..."});
  line({"ABS: Velmoranthicus@", kCreationPoint});
  line({"EDA: ", date8, "120000W+1"});
  line({"MID: ", kCreationPoint, " ", mid_number});
  line({"ROT:"});
  line({"X-XP_F: 6"});
  line({"LEN: 25"});
  line({});
  message += kCreationBody;
  return message;
}

std::string NextMidNumber() {
  // Microseconds since the epoch never repeat within a process once forced
  // upwards, and the process id keeps two programs running at the same
  // moment apart.
  static std::mutex mutex;
  static std::uint64_t last = 0;
  std::lock_guard<std::mutex> lock(mutex);
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::uint64_t stamp = now > 0 ? static_cast<std::uint64_t>(now) : 0;
  if (stamp <= last) stamp = last + 1;
  last = stamp;
  char text[40];
  std::snprintf(text, sizeof text, "%llX%06X", static_cast<unsigned long long>(stamp),
                static_cast<unsigned>(getpid()) & 0xFFFFFFu);
  return text;
}

int FindBoard(std::string_view name) {
  const xp::BoardLookup lookup = xp::LookUpBoard(Settings().XpDir, name);
  switch (lookup.outcome) {
    case xp::LookupOutcome::kFound:
      return kBoardFound;
    case xp::LookupOutcome::kNotFound:
      return kBoardNotFound;
    case xp::LookupOutcome::kMissing:
      ShowText("@NOBRETTERDB1");
      return kNoBoardDatabase;
    case xp::LookupOutcome::kDamaged:
      ShowText("@BRETTERDB1DEFEKT");
      return kNoBoardDatabase;
  }
  return kNoBoardDatabase;
}

namespace {

// A buffer this run created and left empty goes again; one that holds a
// message of another program stays.
void RemoveIfEmpty(vm::FileSystem& files, const std::string& path) {
  std::uint64_t size = 0;
  if (files.Size(path, &size).ok() && size == 0) (void)files.Remove(path);
}

}  // namespace

bool QueueBoardCreation(std::string_view name) {
  // A line end inside the name would end the EMP: line early and make the
  // rest of the name a header line of its own, spoiling the whole buffer.
  if (name.empty() || name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    ShowText("@BRETTNAMEUNGUELTIG");
    return false;
  }
  vm::FileSystem& files = vm::Files();
  const std::string autoexec = vm::JoinPath(Settings().XpDir, "AUTOEXEC");
  // CrossPoint keeps this folder; without it the message would be lost, and
  // creating folders in CrossPoint's directory is not ours to do.
  if (!files.IsDirectory(autoexec)) {
    ShowText("@KEINAUTOEXEC");
    return false;
  }
  const std::string message = ComposeBoardCreation(name, TodayDate8(), NextMidNumber());
  const std::string path = vm::JoinPath(autoexec, "VMCONF.ZER");
  const bool existed = files.Exists(path);
  // Opened for appending and never through a link: CrossPoint may have put
  // something in the buffer since, and our message goes behind it. The lock
  // keeps two of our programs from interleaving their messages.
  std::unique_ptr<vm::File> file;
  if (!files.Open(path, vm::OpenMode::kAppend, &file).ok()) {
    ShowText("@VMCONFZERFEHLER");
    return false;
  }
  if (vm::Status s = file->Lock(vm::LockWait::kShortWait); !s.ok()) {
    file.reset();
    if (!existed) RemoveIfEmpty(files, path);
    if (s.conflict()) {
      ShowMessage(s.message());
    } else {
      ShowText("@VMCONFZERFEHLER");
    }
    return false;
  }
  std::uint64_t landed = 0;
  bool ok = file->Append(message, &landed).ok();
  if (ok) ok = file->Sync().ok();
  if (ok) ok = file->Close().ok();
  if (!ok) {
    // A half-written message would spoil every message behind it at the
    // next import: cut back what we wrote, unless another program has
    // appended behind it.
    (void)file->CutBack(landed, message.size());
    (void)file->Close();
    file.reset();
    if (!existed) RemoveIfEmpty(files, path);
    ShowText("@VMCONFZERFEHLER");
    return false;
  }
  return true;
}

int CheckBoard(std::string_view name) {
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // "/" alone names no board: nothing to look up or create.
  if (name.empty()) return kBoardFound;
  std::string wanted = "/";
  wanted += name;
  const int found = FindBoard(wanted);
  if (found == kBoardNotFound) (void)QueueBoardCreation(name);
  return found;
}

void CheckZeZiviBoard(std::string_view area) {
  const std::string upper = vm::UpperAscii(area);
  if (upper.find("$E") != std::string::npos || upper.find("$B") != std::string::npos) return;
  (void)CheckBoard(area.empty() ? std::string_view("ZeZivi") : area);
}

}  // namespace vmconf
