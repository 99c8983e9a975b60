/*
 * Reads vCards one at a time from a stream of decoded characters. Physical cuts the stream into
 * lines, Logical joins folded ones, Parse splits the result into name, parameters and value, and
 * Next gathers the wanted properties until END:VCARD. Physical and Logical both have to read ahead
 * to find an end; what they read too much waits in held_ or pending_ and is taken up first by the
 * next call. A failure is kept in error_ and finishes the reader.
 */
#include "tools/merge/vcard_reader.h"

#include <algorithm>
#include <optional>

#include "printing/text/cp437_text.h"
#include "printing/text/utf8_append.h"

namespace merge {

namespace {

// A property longer than this (a photo) is kept only in part: no label
// line needs more.
constexpr std::size_t MaxLineChars = 16 * 1024;

char32_t Upper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

std::string UpperAscii(std::u32string_view text) {
  std::string out;
  // Anything beyond ASCII becomes '?', which none of the names compared here contains, so such
  // text matches none of them.
  for (char32_t c : text) out += c < 0x80 ? static_cast<char>(Upper(c)) : '?';
  return out;
}

bool SameName(std::u32string_view text, std::string_view name) { return UpperAscii(text) == name; }

// Splits at `sep` outside double quotes.
std::vector<std::u32string_view> Split(std::u32string_view text, char32_t sep, bool quotes) {
  std::vector<std::u32string_view> parts;
  bool quoted = false;
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (quotes && text[i] == '"') quoted = !quoted;
    if (text[i] == sep && !quoted) {
      parts.push_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  // The rest is added even when empty, so there is at least one part and Parse can take head[0]
  // without a check.
  parts.push_back(text.substr(from));
  return parts;
}

// Splits a value at unescaped semicolons, the escapes left in.
std::vector<std::u32string_view> Components(std::u32string_view value) {
  std::vector<std::u32string_view> parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\') {
      // Skips the escaped character: a\;b;c gives a\;b and c.
      ++i;
    } else if (value[i] == ';') {
      parts.push_back(value.substr(from, i - from));
      from = i + 1;
    }
  }
  parts.push_back(value.substr(from));
  return parts;
}

int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// Quoted-printable text as the bytes it stands for, in `charset`.
std::optional<std::u32string> QuotedPrintable(std::u32string_view text,
                                              const std::string& charset) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An "=" without two hex digits after it is kept as text. For "=41" the byte is 4 * 16 + 1 =
    // 65, an "A".
    if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
        HexDigit(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      printing::AppendUtf8(bytes, text[i]);
    }
  }
  std::size_t failedAt = 0;
  // Converted only when all bytes are together, because one character can take several escapes:
  // =C3=A9 is a single letter in UTF-8.
  const auto utf32 = printing::ConvertText("UTF-32LE", charset.c_str(), bytes, failedAt);
  if (!utf32) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i + 4 <= utf32->size(); i += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(utf32->data() + i);
    out += static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<char32_t>(b[3]) << 24);
  }
  return out;
}

// `value` points into the line given to Parse, so a Property must not outlive that line or a
// change to it.
struct Property {
  std::string name;  // upper case, without its group
  bool quotedPrintable = false, preferred = false, home = false;
  std::string charset = "UTF-8";
  std::u32string_view value;
};

std::optional<Property> Parse(std::u32string_view line) {
  bool quoted = false;
  std::size_t colon = std::u32string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A colon inside quotes belongs to a parameter value, as in ADR;LABEL="a:b":, and does not end
    // the head.
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::u32string_view::npos) return std::nullopt;
  Property p;
  p.value = line.substr(colon + 1);
  const auto head = Split(line.substr(0, colon), ';', true);
  std::u32string_view name = head[0];
  if (const std::size_t dot = name.rfind('.'); dot != std::u32string_view::npos)
    name = name.substr(dot + 1);  // "item1.ADR"
  p.name = UpperAscii(name);
  for (std::size_t k = 1; k < head.size(); ++k) {
    const std::u32string_view param = head[k];
    const std::size_t eq = param.find('=');
    const std::string key = UpperAscii(param.substr(0, eq));
    const std::u32string_view value =
        eq == std::u32string_view::npos ? param : param.substr(eq + 1);
    // 2.1 writes a type alone ("ADR;HOME;PREF"), later versions TYPE=...
    const bool typeList = eq == std::u32string_view::npos || key == "TYPE";
    if (key == "ENCODING" || eq == std::u32string_view::npos) {
      if (SameName(value, "QUOTED-PRINTABLE")) p.quotedPrintable = true;
    }
    if (key == "CHARSET") p.charset = UpperAscii(value);
    if (key == "PREF") p.preferred = true;
    if (typeList) {
      // Quotes are ignored in this split: TYPE="home,pref" falls into "home and pref", and the
      // quote left on either part is then stripped.
      for (std::u32string_view t : Split(value, ',', false)) {
        if (!t.empty() && t.front() == '"') t.remove_prefix(1);
        if (!t.empty() && t.back() == '"') t.remove_suffix(1);
        if (SameName(t, "PREF")) p.preferred = true;
        if (SameName(t, "HOME")) p.home = true;
      }
    }
  }
  return p;
}

// One component as text: escapes undone, and in 3.0 and 4.0 a list of
// values (unescaped commas) joined by `join`.
void Unescape(std::u32string_view text, bool lists, char32_t join, Position at, Field& out) {
  out.text.clear();
  out.at.clear();
  out.start = at;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      // An escaped comma is handled here and so is not taken as a list separator. A lone backslash
      // at the very end stays as it is.
      c = text[++i];
      if (c == 'n' || c == 'N') c = '\n';
    } else if (c == ',' && lists) {
      c = join;
    }
    if (out.text.size() < MaxFieldChars) {
      out.text += c;
      out.at.push_back(at);
    }
  }
  out.length = out.text.size();
}

}  // namespace

bool StartsAsVcard(std::u32string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                             text[i] == '\n' || text[i] == 0xFEFF))
    ++i;
  return text.size() - i >= 11 && SameName(text.substr(i, 11), "BEGIN:VCARD");
}

// A preferred address wins over a home one even if it comes later, and the first of equals is
// taken. The pointer goes into `addresses`: it is null for a card without any, and is no longer
// valid once the list changes.
const VcardAddress* Vcard::Chosen() const {
  if (addresses.empty()) return nullptr;
  for (const VcardAddress& a : addresses)
    if (a.preferred) return &a;
  for (const VcardAddress& a : addresses)
    if (a.home) return &a;
  return &addresses.front();
}

// Reads up to a line end, which is left out of the text. A last line without one still counts;
// false means that nothing at all was left. `length` counts each character, while the text stops
// at MaxLineChars.
bool VcardReader::Physical(Line& line) {
  line.text.clear();
  line.length = 0;
  bool any = false;
  for (;;) {
    char32_t c;
    Position at;
    if (haveHeld_) {
      c = held_;
      at = heldAt_;
      haveHeld_ = false;
    } else if (ended_) {
      return any;
    } else {
      const TextDecoder::Status s = decoder_.Next(c, at);
      if (s != TextDecoder::Status::Char) {
        ended_ = true;
        end_ = s;
        endAt_ = at;
        return any;
      }
    }
    if (!any) line.start = at;
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      // CR LF, or a CR alone.
      char32_t next;
      Position nextAt;
      // Swallows the LF of a CR LF, or holds any other character for the next call. An end or bad
      // bytes met here need no note: the decoder reports them again.
      if (!ended_ && decoder_.Next(next, nextAt) == TextDecoder::Status::Char) {
        if (next != '\n') {
          held_ = next;
          heldAt_ = nextAt;
          haveHeld_ = true;
        }
      }
      return true;
    }
    ++line.length;
    if (line.text.size() < MaxLineChars) line.text += c;
  }
}

bool VcardReader::Logical(Line& line) {
  if (havePending_) {
    line = std::move(pending_);
    havePending_ = false;
  } else if (!Physical(line)) {
    return false;
  }
  for (;;) {
    Line next;
    // Only the following line shows whether this one is complete, so it is read ahead; at the end
    // of the input the line stands as it is.
    if (!Physical(next)) return true;
    const bool folded = !next.text.empty() && (next.text[0] == ' ' || next.text[0] == '\t');
    // 2.1's quoted-printable text breaks its lines with a "=" at the end.
    bool soft = false;
    if (!folded && !line.text.empty() && line.text.back() == '=') {
      // Base64 data may end in "=" as well, so the head must name QUOTED-PRINTABLE before the
      // break counts as soft.
      const std::size_t colon = line.text.find(':');
      std::string head = UpperAscii(std::u32string_view(line.text).substr(0, colon));
      soft = head.find("QUOTED-PRINTABLE") != std::string::npos;
    }
    if (folded) {
      line.text.append(next.text, 1);
      line.length += next.length - 1;
    } else if (soft) {
      line.text.pop_back();
      line.text += next.text;
      line.length += next.length - 1;
    } else {
      pending_ = std::move(next);
      havePending_ = true;
      return true;
    }
    // Cut after each join, so that a photo folded over thousands of lines does not pile up in
    // memory.
    if (line.text.size() > MaxLineChars) line.text.resize(MaxLineChars);
  }
}

// Makes the failure final: Next knows it by a non-empty error_, so `message` must not be empty.
VcardReader::Status VcardReader::Fail(std::string message, Position at) {
  error_ = std::move(message);
  errorAt_ = at;
  ended_ = true;
  havePending_ = false;
  haveHeld_ = false;
  return Status::Error;
}

VcardReader::Status VcardReader::Next(Vcard& card) {
  if (!error_.empty()) return Status::Error;
  card = Vcard{};
  bool inside = false;
  bool lists = true;  // 3.0 and 4.0 separate values of a list by commas
  Line line;
  while (Logical(line)) {
    const auto p = Parse(line.text);
    if (!p) continue;
    if (!inside) {
      if (p->name == "BEGIN" && SameName(p->value, "VCARD")) {
        inside = true;
        card.line = line.start.line;
      }
      continue;
    }
    if (p->name == "END" && SameName(p->value, "VCARD")) return Status::Card;
    // Takes effect for the properties after it; until then commas separate lists.
    if (p->name == "VERSION") lists = UpperAscii(p->value) != "2.1";
    if (p->name != "N" && p->name != "FN" && p->name != "ORG" && p->name != "ADR") continue;
    Position at = line.start;
    // The value is the tail of the line, so the difference is what stands before it: for "N:Doe"
    // that is 5 - 3 + 1, column 3.
    at.column = static_cast<int>(line.text.size() - p->value.size()) + 1;
    std::vector<std::u32string> decoded;
    // FN is one text; the others are lists of components.
    const std::vector<std::u32string_view> parts =
        p->name == "FN" ? std::vector<std::u32string_view>{p->value} : Components(p->value);
    for (std::u32string_view part : parts) {
      // Decoding comes after the split, so a semicolon written as =3B stays within its component.
      if (p->quotedPrintable) {
        const auto text = QuotedPrintable(part, p->charset);
        if (!text)
          return Fail("the quoted-printable text of " + p->name + " is not " + p->charset +
                          " text, the character set it names",
                      at);
        decoded.push_back(*text);
      } else {
        decoded.emplace_back(part);
      }
    }
    const auto component = [&](std::size_t k, Field& out, char32_t join) {
      Unescape(k < decoded.size() ? std::u32string_view(decoded[k]) : std::u32string_view(), lists,
               join, at, out);
    };
    if (p->name == "N") {
      component(0, card.family, ' ');
      component(1, card.given, ' ');
      component(2, card.middle, ' ');
    } else if (p->name == "FN") {
      // A comma in FN is part of the name, so lists are off whatever the version.
      Unescape(decoded[0], false, ' ', at, card.fullName);
    } else if (p->name == "ORG") {
      component(0, card.company, ' ');
    } else {
      VcardAddress a;
      // The post office box and the extended address come before the street.
      component(1, a.extended, '\n');
      component(2, a.street, '\n');
      component(3, a.city, ' ');
      component(4, a.region, ' ');
      component(5, a.postalCode, ' ');
      component(6, a.country, ' ');
      a.preferred = p->preferred;
      a.home = p->home;
      card.addresses.push_back(std::move(a));
    }
  }
  // Asked first, because a decoder failure inside a card would otherwise be reported as a missing
  // END:VCARD.
  if (end_ != TextDecoder::Status::End) return Fail(decoder_.FailureText(end_), endAt_);
  if (inside) return Fail("the vCard that begins here has no END:VCARD", {card.line, 1});
  return Status::End;
}

}  // namespace merge
