#include "tools/library/commands.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "printing/host/host_files.h"
#include "printing/library/library_edit.h"
#include "printing/library/picture_export.h"
#include "printing/library/picture_library.h"
#include "printing/library/picture_name.h"
#include "printing/text/shown_text.h"
#include "tools/library/cli.h"

namespace library_tool {

using namespace printing;
namespace fs = std::filesystem;
namespace {

constexpr const char* ProgramName = "tessivo-library";

// Messages name the files given and quote what libraries hold: both are
// shown escaped where they hold controls.
int Fail(Io io, const std::string& message) {
  io.err << ProgramName << ": " << ShownText(message) << "\n";
  return exit_code::Failed;
}

void Warn(Io io, const std::string& message) {
  io.err << ProgramName << ": " << ShownText(message) << "\n";
}

std::string Quoted(const std::string& storedName) {
  std::string quoted(1, '"');
  quoted += NameForDisplay(storedName);
  quoted += '"';
  return quoted;
}

std::string Describe(const Entry& e, int number) {
  return "picture " + std::to_string(number) + (e.name ? " " + Quoted(*e.name) : std::string());
}

// A library to edit: read, and refused when its files disagree unless forced.
struct Opened {
  Library library;
  std::vector<Entry> entries;
  RecordMarks marks;
};

std::optional<Opened> OpenForEdit(const Request& r, Io io) {
  std::string error;
  auto library = ReadLibrary(r.library, error);
  if (!library) {
    Fail(io, error);
    return std::nullopt;
  }
  if (!FilesAgree(*library) && !r.force) {
    for (const std::string& p : library->problems) Warn(io, p);
    Fail(io, library->indexPath.filename().string() +
                 ": the index and the picture file disagree; edit it with --force "
                 "(the pictures are then kept as 'list' shows them)");
    return std::nullopt;
  }
  Opened o{std::move(*library), {}, {}};
  o.entries = EntriesOf(o.library);
  o.marks = LibraryMarks(o.library);
  return o;
}

// A picture number of the library, 1 to count.
std::optional<int> PictureNumber(const std::string& text, std::size_t count, Io io) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) {
    Fail(io, "'" + text + "' is not a picture number (1, 2, ...)");
    return std::nullopt;
  }
  if (static_cast<std::size_t>(n) > count) {
    Fail(io, "there is no picture " + text + ": the library holds " + std::to_string(count) +
                 (count == 1 ? " picture" : " pictures"));
    return std::nullopt;
  }
  return n;
}

std::optional<PictureName> NameFrom(const std::string& text, Io io) {
  std::string error;
  auto name = MakePictureName(text, error);
  if (!name) {
    Fail(io, error);
    return std::nullopt;
  }
  if (name->cut) Warn(io, "the name is cut to 16 characters: " + Quoted(name->bytes));
  return name;
}

struct Imported {
  PictureBytes record;
  std::string summary;
  bool empty = false;
};

std::optional<Imported> ImportImage(const std::string& file, const Request& r,
                                    const RecordMarks& marks, Io io) {
  const auto bytes = ReadWholeFile(file);
  if (!bytes) {
    Fail(io, file + ": cannot be read");
    return std::nullopt;
  }
  std::string error;
  const auto image = ReadImage(*bytes, error);
  if (!image) {
    Fail(io, file + ": " + error);
    return std::nullopt;
  }
  const ImportedPicture pic = MakePicture(*image, r.import);
  Imported out;
  out.record = MakeRecord(marks, pic.dots);
  out.empty = std::all_of(pic.dots.begin(), pic.dots.end(), [](std::uint8_t b) { return b == 0; });
  std::ostringstream s;
  s << image->width << " x " << image->height << " pixels in " << pic.placement.width << " x "
    << pic.placement.height << " dots";
  if (pic.threshold < 0)
    s << ", dithered";
  else
    s << ", threshold " << pic.threshold << (r.import.threshold ? "" : " (from the image)");
  if (r.import.invert) s << ", inverted";
  out.summary = s.str();
  return out;
}

// Writes the edited entries; the message is said only when it worked.
int Save(const Opened& o, const std::vector<Entry>& entries, const std::string& done, bool warned,
         Io io) {
  const LibraryContent content = ComposeLibrary(entries, o.marks);
  std::string error;
  if (!WriteLibrary(o.library, content, error, io.fault))
    return Fail(io, error + "; the library is as it was");
  for (const std::string& f : content.filled) Warn(io, f);
  io.out << done << "\n";
  return warned || !content.filled.empty() ? exit_code::Warnings : exit_code::Done;
}

// "pictures 4 to 14 are now 3 to 13", for pictures first..last moved by `by`.
std::string Renumbered(int first, int last, int by) {
  if (first > last) return "no other picture changed its number";
  if (first == last)
    return "picture " + std::to_string(first) + " is now " + std::to_string(first + by);
  if (first + 1 == last)
    return "pictures " + std::to_string(first) + " and " + std::to_string(last) + " are now " +
           std::to_string(first + by) + " and " + std::to_string(last + by);
  return "pictures " + std::to_string(first) + " to " + std::to_string(last) + " are now " +
         std::to_string(first + by) + " to " + std::to_string(last + by);
}

std::string StateText(const Picture& pic) {
  std::string state;
  switch (pic.state) {
    case PictureState::Good:
      state = "good";
      break;
    case PictureState::Damaged:
      state = "damaged";
      break;
    case PictureState::Short:
      state = "short";
      break;
    case PictureState::Missing:
      state = "no picture";
      break;
  }
  if (!pic.hasName) state = "no name, " + state;
  return state;
}

std::size_t DisplayWidth(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         LowerAscii(text.substr(text.size() - suffix.size())) == suffix;
}

}  // namespace

int List(const Request& r, Io io) {
  std::string error;
  const auto library = ReadLibrary(r.library, error);
  if (!library) return Fail(io, error);
  const std::size_t count = library->pictures.size();
  io.out << library->indexPath.filename().string() << " and "
         << library->picturePath.filename().string() << ": "
         << (count == 0 ? "no" : std::to_string(count)) << (count == 1 ? " picture" : " pictures")
         << "\n";
  const int width = static_cast<int>(std::to_string(count).size());
  for (const Picture& pic : library->pictures) {
    std::string name = pic.hasName ? NameForDisplay(pic.name) : "";
    name += std::string(
        PictureNameSize > DisplayWidth(name) ? PictureNameSize - DisplayWidth(name) : 0, ' ');
    io.out << std::setw(width) << pic.number << "  " << name << "  " << StateText(pic) << "\n";
  }
  // An empty library has nothing wrong with it, only nothing in it.
  if (count == 0) return exit_code::Done;
  for (const std::string& p : library->problems) Warn(io, p);
  if (!FilesAgree(*library)) Warn(io, "the two files disagree: edits need --force");
  return library->problems.empty() ? exit_code::Done : exit_code::Warnings;
}

int Export(const Request& r, Io io) {
  const std::string& file = r.args[1];
  const bool png = EndsWithIgnoringCase(file, ".png");
  if (!png && !EndsWithIgnoringCase(file, ".pbm"))
    return Fail(io, file + ": the image must end in .png or .pbm");
  std::string error;
  const auto library = ReadLibrary(r.library, error);
  if (!library) return Fail(io, error);
  const auto n = PictureNumber(r.args[0], library->pictures.size(), io);
  if (!n) return exit_code::Failed;
  const Picture& pic = library->pictures[static_cast<std::size_t>(*n - 1)];
  if (pic.state == PictureState::Missing)
    return Fail(io, "picture " + r.args[0] + " has a name but no picture");

  const DotRows dots = DotsOfRecord(pic.record);
  std::vector<std::uint8_t> bytes;
  if (png) {
    auto made = PngImage(dots, r.scale, error);
    if (!made) return Fail(io, error);
    bytes = std::move(*made);
  } else {
    bytes = PbmImage(dots, r.scale);
  }
  const FileContent content[] = {{file, std::move(bytes), std::nullopt}};
  if (!ReplaceFiles(content, error, io.fault)) return Fail(io, error);
  const bool warned = pic.state != PictureState::Good;
  if (pic.state == PictureState::Damaged)
    Warn(io, "picture " + r.args[0] + " is damaged; its bytes are shown as dots");
  if (pic.state == PictureState::Short)
    Warn(io, "picture " + r.args[0] + " is short; the missing dots are empty");
  io.out << "picture " << *n << (pic.hasName ? " " + Quoted(pic.name) : std::string())
         << " written to " << file << " (" << PictureWidth * r.scale << " x "
         << PictureHeight * r.scale << " pixels)\n";
  return warned ? exit_code::Warnings : exit_code::Done;
}

int Add(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto name = NameFrom(r.args[1], io);
  if (!name) return exit_code::Failed;
  const auto image = ImportImage(r.args[0], r, o->marks, io);
  if (!image) return exit_code::Failed;
  if (image->empty)
    Warn(io, "the picture has no dots; try another --threshold, --invert or --dither");
  std::vector<Entry> entries = o->entries;
  entries.push_back(
      {name->bytes, std::vector<std::uint8_t>(image->record.begin(), image->record.end())});
  return Save(
      *o, entries,
      "added " + Describe(entries.back(), static_cast<int>(entries.size())) + ": " + image->summary,
      name->cut || image->empty, io);
}

int Replace(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto n = PictureNumber(r.args[0], o->entries.size(), io);
  if (!n) return exit_code::Failed;
  const auto image = ImportImage(r.args[1], r, o->marks, io);
  if (!image) return exit_code::Failed;
  if (image->empty)
    Warn(io, "the picture has no dots; try another --threshold, --invert or --dither");
  std::vector<Entry> entries = o->entries;
  Entry& e = entries[static_cast<std::size_t>(*n - 1)];
  e.record = std::vector<std::uint8_t>(image->record.begin(), image->record.end());
  return Save(*o, entries, "replaced " + Describe(e, *n) + ": " + image->summary, image->empty, io);
}

int Rename(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto n = PictureNumber(r.args[0], o->entries.size(), io);
  if (!n) return exit_code::Failed;
  const auto name = NameFrom(r.args[1], io);
  if (!name) return exit_code::Failed;
  std::vector<Entry> entries = o->entries;
  Entry& e = entries[static_cast<std::size_t>(*n - 1)];
  const std::string was = e.name ? " (was " + Quoted(*e.name) + ")" : " (had no name)";
  e.name = name->bytes;
  return Save(*o, entries, "picture " + std::to_string(*n) + " is now " + Quoted(name->bytes) + was,
              name->cut, io);
}

int Remove(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto n = PictureNumber(r.args[0], o->entries.size(), io);
  if (!n) return exit_code::Failed;
  std::vector<Entry> entries = o->entries;
  const std::string what = Describe(entries[static_cast<std::size_t>(*n - 1)], *n);
  entries.erase(entries.begin() + (*n - 1));
  const int last = static_cast<int>(o->entries.size());
  return Save(*o, entries, "removed " + what + "; " + Renumbered(*n + 1, last, -1), false, io);
}

int Move(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const std::size_t count = o->entries.size();
  const auto from = PictureNumber(r.args[0], count, io);
  if (!from) return exit_code::Failed;
  const auto to = PictureNumber(r.args[1], count, io);
  if (!to) return exit_code::Failed;
  std::vector<Entry> entries = o->entries;
  const std::string what = Describe(entries[static_cast<std::size_t>(*from - 1)], *from);
  if (*from == *to) {
    io.out << what << " stays where it is; nothing changed\n";
    return exit_code::Done;
  }
  const auto a = entries.begin() + (*from - 1), b = entries.begin() + (*to - 1);
  if (*from < *to)
    std::rotate(a, a + 1, b + 1);
  else
    std::rotate(b, a, a + 1);
  const std::string others =
      *from < *to ? Renumbered(*from + 1, *to, -1) : Renumbered(*to, *from - 1, +1);
  return Save(*o, entries, what + " is now " + std::to_string(*to) + "; " + others, false, io);
}

int New(const Request& r, Io io) {
  fs::path given(r.library);
  if (given.filename().empty())
    return Fail(io, r.library + ": give the library's name, such as CLUB.SDR");
  if (!given.has_extension()) given += ".SDR";
  if (LowerAscii(given.extension().string()) != ".sdr")
    return Fail(io, r.library + ": a library's index ends in .SDR");
  const std::string base = given.stem().string();
  // tessivo takes the first dot of a library's name for its extension.
  if (base.empty() || base.find('.') != std::string::npos)
    return Fail(io, r.library + ": the name before .SDR cannot hold a dot");
  const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
  const fs::path index = given.parent_path() / (base + ".SDR");
  const fs::path pictures = given.parent_path() / (base + ".SHP");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail(io, folder.string() + ": no such folder");
  for (const fs::path& p : {index, pictures}) {
    if (const auto found = FindIgnoringCase(folder, p.filename().string()))
      return Fail(io, found->string() + " already exists");
  }
  const FileContent files[] = {{pictures, {}, std::nullopt}, {index, {}, std::nullopt}};
  std::string error;
  if (!ReplaceFiles(files, error, io.fault)) return Fail(io, error + "; nothing was made");
  io.out << "made " << index.string() << " and " << pictures.filename().string()
         << ", an empty library\n";
  return exit_code::Done;
}

}  // namespace library_tool
