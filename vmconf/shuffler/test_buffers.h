#pragma once
// Small outgoing buffers for the Shuffler's tests, built from a few lines.

#include <string>
#include <vector>

namespace vmconf::shuffler::fixtures {

// A message as CrossPoint leaves it in the buffer: the header lines as given
// (each + CR LF), "LEN: " + the body's length unless with_length is false,
// the empty line, the body.
inline std::string Message(const std::vector<std::string>& lines, const std::string& body,
                           bool with_length = true) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  if (with_length) out += "LEN: " + std::to_string(body.size()) + "\r\n";
  return out + "\r\n" + body;
}

// A message as the rewrite writes it: the other header lines, then MAILER:
// and LEN:, the empty line, the body.
inline std::string OutMessage(const std::vector<std::string>& lines, const std::string& mailer,
                              const std::string& body) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out + "MAILER: " + mailer + "\r\nLEN: " + std::to_string(body.size()) + "\r\n\r\n" +
         body;
}

}  // namespace vmconf::shuffler::fixtures
