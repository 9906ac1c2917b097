#pragma once
// Builds realistic mail buffers for demos, tests and benchmarks: ZCONNECT
// messages with several recipients, CrossPoint extension lines and long
// header lines, and Zerberus 3.8 messages; text bodies with umlauts and CR LF,
// binary bodies with every byte value.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/status.h"

namespace zbuf {

struct Message {
  std::vector<std::string> recipients;  // one EMP: line each
  std::string subject;
  std::string sender;
  std::string date;  // ZCONNECT form: 14 digits (four-digit year) and zone
  std::string route;
  std::string mid;
  bool binary = false;
  std::string body;
  // Lines the converter drops (X-XP-..., MAILER: ...), with their keyword.
  std::vector<std::string> extra_lines;
};

// A message with index-dependent content from rng; body size about
// body_size bytes (0 allowed). multi: may have several recipients and extra
// header lines (only the ZCONNECT form shows them).
Message MakeMessage(std::mt19937_64& rng, std::uint64_t index, std::size_t body_size, bool multi);

// The ZCONNECT form: EMP: lines, BET:, ABS:, EDA:, ROT:, MID:, extra lines,
// TYP: BIN for a binary body, LEN:, the empty line, the body.
std::string ZconnectMessage(const Message& m);
// The Zerberus 3.8 form: one message of eight lines and the body per
// recipient (line 8 as one blank and the digits).
std::string ZerberusMessages(const Message& m);
// The ZCONNECT form the converter makes of ZerberusMessages(m): one message
// per recipient, "LEN:  n" (two blanks), no extra lines.
std::string ZconnectFromZerberus(const Message& m);

enum class Kind { kZconnect, kZerberus };

// Writes a buffer of at least `bytes` bytes (whole messages) to path through
// vm::Files(), streaming. Bodies are mostly small texts, some binary, a few
// large (up to 200 KB). Returns the number of messages in *count.
vm::Status WriteBuffer(const std::string& path, Kind kind, std::uint64_t bytes, std::uint64_t seed,
                       std::uint64_t* count = nullptr);

}  // namespace zbuf
