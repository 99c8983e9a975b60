// Contacts of a vCard file (versions 2.1, 3.0 and 4.0), as phones and
// address books export them: the name (N, FN), the company (ORG) and the
// addresses (ADR), with folded lines, escapes and, in 2.1, quoted-printable
// text in the character set the card names.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/merge/csv_reader.h"
#include "tools/merge/text_decoder.h"

namespace merge {

struct VcardAddress {
  Field street, extended, city, region, postalCode, country;
  bool preferred = false, home = false;
};

struct Vcard {
  int line = 0;  // of its BEGIN:VCARD
  Field given, middle, family, fullName, company;
  std::vector<VcardAddress> addresses;
  // The address a label takes: the preferred one, else the home one, else
  // the first; null when the card has none.
  const VcardAddress* Chosen() const;
};

class VcardReader {
 public:
  enum class Status { Card, End, Error };

  explicit VcardReader(TextDecoder& decoder) : decoder_(decoder) {}

  // Error: `error` and `errorAt` say what is wrong; the reader is finished.
  Status Next(Vcard& card);
  const std::string& error() const { return error_; }
  Position errorAt() const { return errorAt_; }

 private:
  struct Line {
    std::u32string text;
    Position start;
    std::size_t length = 0;  // characters in all, also those not kept
  };
  // One line of the file, without its end; false at the end of the file.
  bool Physical(Line& line);
  // One property, its folded lines joined.
  bool Logical(Line& line);
  Status Fail(std::string message, Position at);

  TextDecoder& decoder_;
  Line pending_;
  bool havePending_ = false;
  bool ended_ = false;
  TextDecoder::Status end_ = TextDecoder::Status::End;
  Position endAt_;
  char32_t held_ = 0;  // a character read past a lone CR
  Position heldAt_;
  bool haveHeld_ = false;
  std::string error_;
  Position errorAt_;
};

// Whether the text begins as a vCard file does ("BEGIN:VCARD", any case,
// after blanks).
bool StartsAsVcard(std::u32string_view text);

}  // namespace merge
