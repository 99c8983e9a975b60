// make_library SOURCE.txt OUTBASE       -> OUTBASE.SDR and OUTBASE.SHP
// make_library --address OUT.ADD NAME STREET CITY
//
// The source holds pictures one after the other: a "name:" line, then 52
// rows of 88 characters, '#' for a printed dot and '.' for none. Lines
// starting with ';' and empty lines between pictures are skipped.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "printing/labels/address_record.h"
#include "printing/library/picture_record.h"

namespace {

// The length of one name in the index. ParseSource refuses longer names, so the padding in
// MakeLibrary never subtracts below zero.
inline constexpr std::size_t IndexNameBytes = 16;

struct Picture {
  std::string name;
  printing::PictureBytes record{};
};

// Where and why the source was refused; MakeLibrary prints it as "file:line: message".
struct SourceError {
  int line;
  std::string message;
};

// A text of blanks alone gives an empty string, which ParseSource then refuses as a name.
std::string TrimBlanks(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// `row` holds the state of the parser. Below PictureHeight a picture is open and the next line
// must be one of its rows, so an empty line or a ';' there is an error; at PictureHeight the
// parser is between pictures. The caller must test `error` before it uses the result.
std::vector<Picture> ParseSource(std::istream& in, std::optional<SourceError>& error) {
  std::vector<Picture> pictures;
  std::string text;
  int lineNo = 0;
  int row = printing::PictureHeight;  // no picture open
  while (std::getline(in, text)) {
    ++lineNo;
    // getline leaves the carriage return of a CRLF line, which would make a row 89 characters
    // long.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (row < printing::PictureHeight) {
      if (text.size() != static_cast<std::size_t>(printing::PictureWidth) ||
          text.find_first_not_of("#.") != std::string::npos) {
        error = SourceError{lineNo, "a picture row must be 88 characters of '#' and '.'"};
        return {};
      }
      for (int x = 0; x < printing::PictureWidth; ++x) {
        if (text[static_cast<std::size_t>(x)] == '#')
          printing::SetDot(pictures.back().record, x, row);
      }
      ++row;
    } else if (text.empty() || text[0] == ';') {
      continue;
    } else if (text.starts_with("name:")) {
      Picture p;
      p.name = TrimBlanks(text.substr(5));
      if (p.name.empty() || p.name.size() > IndexNameBytes) {
        error = SourceError{lineNo, "a picture name has 1 to 16 characters"};
        return {};
      }
      // The record starts as zeros with the header at its front; the rows that follow then set
      // dots in it.
      std::copy(printing::PictureRecordHeader.begin(), printing::PictureRecordHeader.end(),
                p.record.begin());
      pictures.push_back(p);
      // Opens the picture just added: the next 52 lines go to pictures.back().
      row = 0;
    } else {
      error = SourceError{lineNo, "expected a \"name:\" line"};
      return {};
    }
  }
  // The source ended inside a picture. The line told is the last one read.
  if (row < printing::PictureHeight) {
    error = SourceError{lineNo, "the last picture has fewer than 52 rows"};
    return {};
  }
  if (pictures.empty()) error = SourceError{lineNo, "no pictures"};
  return pictures;
}

// A file that could not be opened leaves the stream in a failed state, so the test at the end
// reports that too.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The whole source is parsed before an output file is opened, so a mistake in it leaves earlier
// output as it was.
int MakeLibrary(const std::string& sourcePath, const std::string& outBase) {
  std::ifstream in(sourcePath);
  if (!in) {
    std::cerr << "make_library: cannot read " << sourcePath << "\n";
    return 1;
  }
  std::optional<SourceError> error;
  const std::vector<Picture> pictures = ParseSource(in, error);
  if (error) {
    std::cerr << sourcePath << ":" << error->line << ": " << error->message << "\n";
    return 1;
  }
  std::string index, shapes;
  // Both strings grow in the same order, which is what ties a name to its picture: the name of
  // picture n starts at byte (n - 1) * 16 of the index, and its record is the nth in the shapes.
  for (const Picture& p : pictures) {
    // The listing shows the 16 bytes as they are, so names are blank-padded.
    index += p.name + std::string(IndexNameBytes - p.name.size(), ' ');
    shapes.append(p.record.begin(), p.record.end());
  }
  if (!WriteFile(outBase + ".SDR", index) || !WriteFile(outBase + ".SHP", shapes)) {
    std::cerr << "make_library: cannot write " << outBase << ".SDR/.SHP\n";
    return 1;
  }
  return 0;
}

int MakeAddress(const std::string& path, const std::string& name, const std::string& street,
                const std::string& city) {
  // Lengths are counted in bytes, and a line of exactly 30 is accepted.
  if (name.size() > 30 || street.size() > 30 || city.size() > 30) {
    std::cerr << "make_library: an address line has at most 30 characters\n";
    return 1;
  }
  const auto record = printing::EncodeAddressRecord({name, street, city});
  if (!WriteFile(path, std::string(record.begin(), record.end()))) {
    std::cerr << "make_library: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // "--address" with a single argument is not taken for a source file; it falls through to the
  // usage text. Exit code 2 tells wrong usage from 1, a command that failed.
  if (args.size() == 2 && args[0] != "--address") return MakeLibrary(args[0], args[1]);
  if (args.size() == 5 && args[0] == "--address")
    return MakeAddress(args[1], args[2], args[3], args[4]);
  std::cerr << "usage: make_library SOURCE.txt OUTBASE\n"
               "       make_library --address OUT.ADD NAME STREET CITY\n";
  return 2;
}
