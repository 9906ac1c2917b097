#include "vmconf/rules/thread_file.h"

#include <cerrno>

#include "common/cp437.h"
#include "common/text.h"

using namespace vm::literals;

namespace vmconf::rules {

bool SlotOccupied(std::string_view slot) {
  return slot.find_first_not_of(' ') != std::string_view::npos;
}

std::string NewThreadSlot(std::string_view mid) {
  std::string slot(1, kEntryMark);
  slot += vm::PadRight(mid, kIdBytes);
  slot.append(kSlotBytes - kEntryBytes, ' ');
  return slot;
}

std::string ThreadReference(int n) {
  return "\"THREAD@" + vm::PadZero(std::to_string(n), 2) + "\"";
}

AddResult AddToSlot(std::string& slot, std::string_view mid) {
  if (!SlotOccupied(slot)) return AddResult::kFree;
  if (slot.find(mid) != std::string::npos) return AddResult::kAlreadyThere;
  std::string text = vm::TrimRight(slot);
  // Always to the next boundary: an entry whose id fills all 79 bytes ends
  // on one, and then a whole blank block follows it.
  text = vm::PadRight(text, (text.size() / kEntryBytes + 1) * kEntryBytes);
  text += kEntryMark;
  text += vm::PadRight(mid, kIdBytes);
  if (text.size() < kSlotBytes) {
    text.append(kSlotBytes - text.size(), ' ');
  } else {
    text.erase(0, text.size() - kSlotBytes);  // the oldest entries go
  }
  slot = std::move(text);
  return AddResult::kAdded;
}

std::string WrongSizeMessage(const std::string& path, std::uint64_t size) {
  // "Die Threaddatei <path> ist <size> Bytes groß statt 400000; sie bleibt,
  // wie sie ist." in code page 437.
  return "Die Threaddatei " + path + " ist " + std::to_string(size) +
         " Bytes groß statt "_cp437 + std::to_string(kThreadFileBytes) +
         "; sie bleibt, wie sie ist.";
}

std::string DanglingLinkMessage(const std::string& path) {
  // "Unter dem Namen <path> liegt ein Verweis auf eine Datei, die es nicht
  // gibt; die Threaddatei wird dort nicht angelegt, damit keine fremde Datei
  // entsteht." in code page 437.
  return "Unter dem Namen " + path +
         " liegt ein Verweis auf eine Datei, die es nicht gibt; die Threaddatei wird dort nicht "
         "angelegt, damit keine fremde Datei entsteht.";
}

vm::Status ThreadFile::Open(const std::string& path) {
  Close();
  std::uint64_t size = 0;
  if (vm::Status s = vm::Files().Size(path, &size); !s.ok()) return s;
  if (size != kThreadFileBytes) return vm::Status::Error(WrongSizeMessage(path, size));
  if (vm::Status s = vm::Files().Open(path, vm::OpenMode::kReadWrite, &file_); !s.ok()) {
    file_.reset();
    return s;
  }
  path_ = path;
  if (vm::Status s = file_->Stamp(&stamp_); !s.ok()) {
    Close();
    return s;
  }
  return {};
}

vm::Status ThreadFile::Create(const std::string& path) {
  Close();
  // Written whole as the replacement of a file that must still be missing:
  // the filter never sees half a file, a link planted under the name is not
  // followed, and a file that another program made meanwhile stays as it is.
  const std::string target = vm::Files().Resolve(path);
  const vm::FileStamp missing;
  if (vm::Status s = vm::Files().ReplaceAll(target, std::string(kThreadFileBytes, ' '), &missing);
      !s.ok()) {
    // What holds the name without being a file is a link to nowhere.
    if ((s.conflict() || s.reason() == vm::Reason::kLink) && !vm::Files().Exists(target)) {
      return vm::Status::Error(DanglingLinkMessage(target), ELOOP);
    }
    return s;
  }
  return Open(target);
}

void ThreadFile::Close() {
  if (file_) {
    (void)file_->Close();  // opened for slot reads only; each write reported itself
    file_.reset();
  }
}

vm::Status ThreadFile::FollowReplacement() {
  vm::FileStamp now;
  if (vm::Status s = vm::Files().Stamp(path_, &now); !s.ok()) return s;
  if (now.exists() && now.device == stamp_.device && now.inode == stamp_.inode) return {};
  const std::string path = path_;
  return Open(path);
}

vm::Status ThreadFile::ReadSlot(int n, std::string* slot) {
  slot->assign(kSlotBytes, ' ');
  if (!file_ || n < 1 || n > kThreadSlots) return vm::Status::Error("Threaddatei nicht offen.");
  if (vm::Status s = FollowReplacement(); !s.ok()) return s;
  if (!file_) return vm::Status::Error("Threaddatei nicht offen.");
  // The stamp before the bytes: a write that lands during the read makes
  // the next WriteSlot refuse rather than go unnoticed.
  if (vm::Status s = file_->Stamp(&stamp_); !s.ok()) return s;
  size_t got = 0;
  const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * kSlotBytes;
  if (vm::Status s = file_->ReadAt(offset, slot->data(), kSlotBytes, &got); !s.ok()) return s;
  if (got != kSlotBytes) return vm::Status::Error(vm::FileError("gelesen", file_->path(), EIO));
  return {};
}

vm::Status ThreadFile::WriteSlot(int n, std::string_view slot) {
  if (!file_ || n < 1 || n > kThreadSlots || slot.size() != kSlotBytes) {
    return vm::Status::Error("Threaddatei nicht offen.");
  }
  // A descriptor of its own for the write: its lock ends when it is closed,
  // so the file is locked just for this one record.
  std::unique_ptr<vm::File> out;
  if (vm::Status s = vm::Files().Open(path_, vm::OpenMode::kReadWrite, &out); !s.ok()) return s;
  if (vm::Status s = out->Lock(vm::LockWait::kShortWait); !s.ok()) return s;
  vm::FileStamp now;
  if (vm::Status s = out->Stamp(&now); !s.ok()) return s;
  if (!(now == stamp_)) return vm::Status::Conflict(vm::ChangedMessage(out->path()));
  const std::uint64_t offset = static_cast<std::uint64_t>(n - 1) * kSlotBytes;
  if (vm::Status s = out->WriteAt(offset, slot); !s.ok()) return s;
  if (vm::Status s = out->Sync(); !s.ok()) return s;
  if (vm::Status s = out->Stamp(&stamp_); !s.ok()) return s;
  return out->Close();
}

}  // namespace vmconf::rules
