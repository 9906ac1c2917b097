#include "common/cp437.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace vm {

const char32_t kCp437ToUnicode[256] = {
    // 0x00-0x1F: the PC's glyphs for the control bytes.
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E,
    // 0x7F: the house.
    0x2302,
    // 0x80-0xFF.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

namespace {

const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, unsigned char>();
    for (int b = 0; b < 256; ++b) t->emplace(kCp437ToUnicode[b], static_cast<unsigned char>(b));
    // Control characters map to their own byte, so text that holds them
    // (tab, CR, LF) round-trips; their glyphs map there too (above).
    for (char32_t c = 1; c < 0x20; ++c) t->emplace(c, static_cast<unsigned char>(c));
    t->emplace(0x7F, 0x7F);
    // Characters that look the same as a code page character.
    t->emplace(0x03B2, 0xE1);  // Greek beta -> sharp s, as DOS shows it
    t->emplace(0x2211, 0xE4);  // n-ary sum -> Sigma
    t->emplace(0x00D8, 0xED);  // O with stroke -> phi, the usual stand-in
    t->emplace(0x2205, 0xED);
    t->emplace(0x220A, 0xEE);
    t->emplace(0x2208, 0xEE);
    t->emplace(0x00B5, 0xE6);
    t->emplace(0x03BC, 0xE6);  // Greek mu -> micro sign
    t->emplace(0x2126, 0xEA);  // ohm sign -> Omega
    return t;
  }();
  return *table;
}

std::optional<bool> g_utf8_override;

}  // namespace

std::optional<unsigned char> UnicodeToCp437(char32_t code_point) {
  if (code_point < 0x80) return static_cast<unsigned char>(code_point);
  const auto& table = ReverseTable();
  auto it = table.find(code_point);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t DecodeUtf8(std::string_view text, std::size_t* pos) {
  const std::size_t i = *pos;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    *pos = i + 1;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    *pos = i + 1;
    return 0xFFFD;
  }
  if (i + len > text.size()) {
    *pos = i + 1;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      *pos = i + 1;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    *pos = i + 1;
    return 0xFFFD;
  }
  *pos = i + len;
  return cp;
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) AppendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
  return out;
}

std::string Cp437ToUtf8Text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char c : bytes) {
    if (c == '\r' || c == '\n' || c == '\t') {
      out.push_back(c);
    } else {
      AppendUtf8(out, kCp437ToUnicode[static_cast<unsigned char>(c)]);
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, std::size_t* unmapped, char32_t* first_unmapped) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t missing = 0;
  char32_t first = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = DecodeUtf8(utf8, &pos);
    if (auto b = UnicodeToCp437(cp); b && cp != 0xFFFD) {
      out.push_back(static_cast<char>(*b));
    } else {
      if (missing == 0) first = cp;
      ++missing;
      out.push_back('?');
    }
  }
  if (unmapped) *unmapped = missing;
  if (first_unmapped) *first_unmapped = first;
  return out;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

char UpperCp437(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x84: return static_cast<char>(0x8E);  // ä
    case 0x94: return static_cast<char>(0x99);  // ö
    case 0x81: return static_cast<char>(0x9A);  // ü
    case 0x82: return static_cast<char>(0x90);  // é
    case 0x86: return static_cast<char>(0x8F);  // å
    case 0x91: return static_cast<char>(0x92);  // æ
    case 0x87: return static_cast<char>(0x80);  // ç
    case 0xA4: return static_cast<char>(0xA5);  // ñ
    default: return UpperAscii(c);
  }
}

std::string UpperCp437(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCp437(c);
  return out;
}

bool EqualsUpperCp437(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperCp437(a[i]) != UpperCp437(b[i])) return false;
  }
  return true;
}

bool LocaleIsUtf8() {
  if (g_utf8_override) return *g_utf8_override;
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return false;
  const std::string upper = UpperAscii(value);
  return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

void SetLocaleIsUtf8ForTesting(std::optional<bool> value) { g_utf8_override = value; }

std::string ToConsole(std::string_view cp437) {
  return LocaleIsUtf8() ? Cp437ToUtf8Text(cp437) : std::string(cp437);
}

bool PrintConsole(std::string_view cp437, std::FILE* out) {
  const std::string text = ToConsole(cp437);
  return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string ToConsoleShown(std::string_view cp437) {
  const bool utf8 = LocaleIsUtf8();
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 || byte == 0x7F;
    if (!utf8) {
      out.push_back(control ? '?' : c);
    } else if (byte == 0) {
      out.push_back(' ');
    } else {
      AppendUtf8(out, kCp437ToUnicode[byte]);
    }
  }
  return out;
}

std::string FromCommandLine(std::string_view text) {
  return LocaleIsUtf8() ? Utf8ToCp437(text) : std::string(text);
}

std::string PathText(std::string_view path) {
  bool ascii = true;
  for (std::size_t pos = 0; pos < path.size();) {
    const std::size_t at = pos;
    if (DecodeUtf8(path, &pos) == 0xFFFD && pos - at != 3) return std::string(path);
    if (pos - at > 1) ascii = false;
  }
  return ascii ? std::string(path) : Utf8ToCp437(path);
}

}  // namespace vm
