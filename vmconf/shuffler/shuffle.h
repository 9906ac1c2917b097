#pragma once
// Rewriting a box's outgoing buffer with one message's tearline and origin
// changed, and the list of changed messages that the database update reads.
//
// Every message of the buffer comes back as
//   its header lines except LEN: and MAILER:, in their order, trimmed, CR LF
//   "MAILER: " + the MAILER: value ("" when it had none), CR LF
//   "LEN:" + the body length in signed text form (" 123"), CR LF
//   CR LF
//   the body
// and only the chosen message (or messages, when several carry its MID:
// line) with a new body. The new buffer streams into a temporary file beside
// the old one and replaces it atomically: a crash, a full disk or a failed
// rename leave either the old buffer or the new one, whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/status.h"

namespace vmconf::shuffler {

// Work files in VmDir. SHUFFMID.QVZ holds the MID: lines of the changed
// messages not yet carried into MSGS.DB1, one per line (CR LF); it is
// private to its user (mode 0600), always written fresh and renamed into
// place, and a symbolic link found under its name is refused, neither read
// nor written through. SHUFFLE.QVZ is the name of a copy of the new buffer
// that earlier versions left in VmDir; the atomic replacement does without
// it (no file of that name is ever created), and a leftover one is removed
// when the box choice opens (a link there is removed, never followed).
inline constexpr std::string_view kChangedListName = "SHUFFMID.QVZ";
inline constexpr std::string_view kTempBufferName = "SHUFFLE.QVZ";

struct RewriteRequest {
  std::string buffer_path;  // the current buffer (XpDir + net node ".PP")
  std::string vm_dir;       // where SHUFFMID.QVZ lies
  std::string mid;          // the chosen message's MID: line
  std::string tearline;     // new tearline text (cut to 30 characters)
  std::string origin;       // new origin text (cut to 54 characters)
};

struct RewriteResult {
  std::uint64_t messages = 0;  // messages in the buffer
  int changed = 0;             // messages that got a new body
};

// Rewrites the buffer. The chosen message is the one whose trimmed MID: line
// equals request.mid (trimmed). Fails, leaving the buffer and SHUFFMID.QVZ
// as they were, when the buffer is missing or damaged, when no message has
// that MID: line, or when a write fails; the status message is German and
// names the file. The buffer is replaced only while it is still the file
// that was read (CrossPoint may append to it meanwhile): otherwise the
// status is a Conflict, nothing is written, and a new attempt reads the
// buffer again. On success the MID: line has been appended to
// SHUFFMID.QVZ (unless it is listed already).
// kFast reads the headers on a second thread while it writes, copies the
// messages that come back unchanged as they are and reads the chosen body's
// lines only from a tearline near its end; kPlain, the reference it is held
// against, reads and writes every message anew. Both give the same bytes.
enum class RewriteWay { kFast, kPlain };
vm::Status RewriteBuffer(const RewriteRequest& request, RewriteResult* result,
                         RewriteWay way = RewriteWay::kFast);

// The changed-message list of vm_dir: its lines, trimmed, empty ones left
// out. A missing file is an empty list. *stamp (when given) tells what the
// file was when it was read.
vm::Status ReadChangedList(const std::string& vm_dir, std::vector<std::string>* mids,
                           vm::FileStamp* stamp = nullptr);
// Replaces the list (atomically); an empty list removes the file. With
// expected, only while the file is still as it was read (else a Conflict
// status, nothing written).
vm::Status WriteChangedList(const std::string& vm_dir, const std::vector<std::string>& mids,
                            const vm::FileStamp* expected = nullptr);

// Removes SHUFFMID.QVZ and SHUFFLE.QVZ from vm_dir where they exist.
vm::Status ClearWorkFiles(const std::string& vm_dir);

}  // namespace vmconf::shuffler
