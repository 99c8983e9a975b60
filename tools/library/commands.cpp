/*
 * Carries out the library commands: two that read a library, five that edit one and one that makes
 * a new one. An edit opens the library with OpenForEdit, which gives a session, the record marks
 * and a list of entries that point at stored names and records by index. The command changes that
 * list, puts GivenPiece where a new name or record belongs, and passes it to Save, which commits
 * it and then prints the result. Nothing is written before that commit, so a command can give up
 * at any earlier step. A helper that fails has told its reason already, and the command just
 * returns Failed.
 */
#include "tools/library/commands.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "printing/host/host_files.h"
#include "printing/host/safe_files.h"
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
  // Returns the exit code so that a command can end with "return Fail(...)". Helpers that give an
  // optional drop it and return nothing instead, and their callers must not tell the failure a
  // second time.
  io.err << ProgramName << ": " << ShownText(message) << "\n";
  return exit_code::Failed;
}

// Leaves the exit code alone: a command that warns must also remember to return Warnings.
void Warn(Io io, const std::string& message) {
  io.err << ProgramName << ": " << ShownText(message) << "\n";
}

std::string Quoted(const std::string& storedName) {
  std::string quoted(1, '"');
  quoted += NameForDisplay(storedName);
  quoted += '"';
  return quoted;
}

// Gives "picture 3" for a picture with no name, and the same followed by the quoted name for one
// that has it.
std::string Describe(const std::optional<std::string>& name, int number) {
  return "picture " + std::to_string(number) + (name ? " " + Quoted(*name) : std::string());
}

// A library to edit: locked, and refused when its files disagree or one is
// read-only, unless forced.
struct Opened {
  // Lives as long as the Opened does, so the session begun in OpenForEdit is the same one Save
  // commits.
  EditSession session;
  // The number of pictures before the edit. Commands move `entries` away, so limits and
  // renumbering are worked out from this afterwards.
  std::size_t count = 0;
  std::vector<Entry> entries;
  // Needed twice: MakeRecord builds a new record with them, and Commit is given them as well.
  RecordMarks marks;
};

// Begins the session first and looks at the files after it, so what is checked here is what the
// edit starts from. With --force a disagreement or read-only files no longer stop it, but a
// session that cannot begin still does.
std::optional<Opened> OpenForEdit(const Request& r, Io io) {
  std::string error;
  auto session =
      EditSession::Begin(r.library, r.noWait ? LockWait::Never : LockWait::Forever, error, [&] {
        Warn(io,
             "waiting for another edit of " + fs::path(r.library).filename().string() + " to end");
      });
  if (!session) {
    Fail(io, error);
    return std::nullopt;
  }
  const LibraryFiles& files = *session->files();
  const std::string indexName = files.indexPath().filename().string();
  if (!files.Agree() && !r.force) {
    std::vector<std::string> problems;
    // The scan is run for its list of problems alone, so the pictures it hands over are dropped.
    // If the scan itself fails, the refusal below is still told, just without the details.
    if (ScanLibrary(
            files, problems, [](Picture&&) {}, error)) {
      for (const std::string& p : problems) Warn(io, p);
    }
    Fail(io, indexName +
                 ": the index and the picture file disagree; edit it with --force "
                 "(the pictures are then kept as 'list' shows them)");
    return std::nullopt;
  }
  if (session->ReadOnly() && !r.force) {
    Fail(io,
         indexName + ": the library's files are read-only; edit it with --force to replace them");
    return std::nullopt;
  }
  // `files` is reached through the session, so everything needed from it is taken before the
  // session is moved into the result.
  const std::size_t count = files.PictureCount();
  // Names and records are counted apart because, with --force, the two files may hold different
  // numbers of them.
  std::vector<Entry> entries = EntriesOf(files.NameCount(), files.RecordCount());
  const RecordMarks marks = LibraryMarks(files);
  return Opened{std::move(*session), count, std::move(entries), marks};
}

// A picture's name as it will be stored, if it has one.
std::optional<std::string> NameOf(const Opened& o, const LibraryEdit& edit, const Entry& e) {
  // Otherwise e.name is the index of a name stored in the library. The answer follows the entry as
  // it is now, so a command that wants the old name must ask before it changes the entry.
  if (e.name == GivenPiece) return edit.givenName;
  if (e.name == NoPiece) return std::nullopt;
  return o.session.files()->Name(static_cast<std::size_t>(e.name));
}

// A picture number of the library, 1 to count.
std::optional<int> PictureNumber(const std::string& text, std::size_t count, Io io) {
  int n = 0;
  // from_chars takes no leading blank or plus sign, and `end` shows where it stopped: "3x" stops
  // at the x and is refused. A number too large for an int sets `ec` and is refused the same way,
  // while "-1" parses and falls to the n < 1 test.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) {
    Fail(io, "'" + text + "' is not a picture number (1, 2, ...)");
    return std::nullopt;
  }
  // n is at least 1 here, so the cast cannot wrap. Callers may use n - 1 as an index below
  // `count`.
  if (static_cast<std::size_t>(n) > count) {
    Fail(io, "there is no picture " + text + ": the library holds " + std::to_string(count) +
                 (count == 1 ? " picture" : " pictures"));
    return std::nullopt;
  }
  return n;
}

// A name that is too long is accepted in its cut form with a warning. The caller has to look at
// `cut` to return the matching exit code.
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

// An image turned into a library record, with the text that tells the user how it was converted.
struct Imported {
  PictureBytes record;
  std::string summary;
  bool empty = false, full = false;
};

// Reads, decodes and converts an image without touching the library. The marks must come from the
// library being edited, which is why Add and Replace open it before they read the image.
std::optional<Imported> ImportImage(const std::string& file, const Request& r,
                                    const RecordMarks& marks, Io io) {
  const auto bytes = ReadWholeFile(file);
  if (!bytes) {
    Fail(io, file + ": cannot be read");
    return std::nullopt;
  }
  std::string error;
  // The builder holds the import options and is filled by DecodeImage; Finish is called after a
  // decode that succeeded.
  PictureBuilder builder(r.import);
  if (!DecodeImage(*bytes, builder, error)) {
    Fail(io, file + ": " + error);
    return std::nullopt;
  }
  const ImportedPicture pic = builder.Finish();
  Imported out;
  out.record = MakeRecord(marks, pic.dots);
  out.empty = pic.noDots;
  out.full = pic.allDots;
  // Builds a text such as "176 x 104 pixels in 88 x 52 dots, threshold 128 (from the image)". A
  // drawing is told by the size it was drawn at, in place of a pixel size.
  std::ostringstream s;
  if (pic.drawn)
    s << "a drawing drawn at " << pic.placement.width << " x " << pic.placement.height << " dots";
  else
    s << pic.imageWidth << " x " << pic.imageHeight << " pixels in " << pic.placement.width << " x "
      << pic.placement.height << " dots";
  if (pic.shapeFromAlpha) s << ", the shape from its transparency";
  // A negative threshold stands for a dithered picture. The note "(from the image)" appears when
  // the user gave no threshold, so the value told can be passed back as --threshold.
  if (pic.threshold < 0)
    s << ", dithered";
  else
    s << ", threshold " << pic.threshold << (r.import.threshold ? "" : " (from the image)");
  if (r.import.invert) s << ", inverted";
  out.summary = s.str();
  return out;
}

// A picture all white or all black is most likely not what was meant.
bool WarnOfEmptyOrFull(const Imported& image, Io io) {
  if (image.empty)
    Warn(io, "the picture has no dots; try another --threshold, --invert, --alpha or --dither");
  else if (image.full)
    Warn(io, "the picture is all dots; try another --threshold, --invert, --alpha or --dither");
  // Such a picture is still stored; the result just turns the exit code into Warnings.
  return image.empty || image.full;
}

// Writes the edited library; the message is said only when it worked.
int Save(Opened& o, const LibraryEdit& edit, const std::string& done, bool warned, Io io) {
  Composed composed;
  std::string error;
  // The entries, the new pieces and the marks go to Commit together. On failure the error text
  // decides whether the user is told that the library is unchanged.
  if (!o.session.Commit(edit, o.marks, composed, error, io.fault)) {
    // An undo that failed says itself what comes of the library.
    if (error.find("could not be put back") == std::string::npos)
      error += "; the library is as it was";
    return Fail(io, error);
  }
  // Each gap the commit had to fill is told, and makes the exit code Warnings even if the command
  // had nothing to warn of itself.
  for (const std::string& f : composed.filled) Warn(io, f);
  io.out << done << "\n";
  return warned || !composed.filled.empty() ? exit_code::Warnings : exit_code::Done;
}

// "pictures 4 to 14 are now 3 to 13", for pictures first..last moved by `by`.
std::string Renumbered(int first, int last, int by) {
  // An empty range is a normal case: removing picture 5 of 5 asks for pictures 6 to 5.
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
  // The missing name goes in front of the state of the record, as in "no name, damaged".
  if (!pic.hasName) state = "no name, " + state;
  return state;
}

// Counts the bytes that do not continue a UTF-8 character, those whose top bits are not 10. A
// letter such as é takes two bytes, C3 A9, and counts once.
std::size_t DisplayWidth(const std::string& utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `suffix` must be given in lower case, since only the text is lowered. The size test comes first
// because the subtraction would wrap for a text shorter than the suffix.
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         LowerAscii(text.substr(text.size() - suffix.size())) == suffix;
}

}  // namespace

// Reads the library without an edit session, so a library whose files disagree can still be listed
// and its problems shown.
int List(const Request& r, Io io) {
  std::string error;
  const auto library = ReadLibrary(r.library, error);
  if (!library) return Fail(io, error);
  const std::size_t count = library->pictures.size();
  io.out << library->indexPath.filename().string() << " and "
         << library->picturePath.filename().string() << ": "
         << (count == 0 ? "no" : std::to_string(count)) << (count == 1 ? " picture" : " pictures")
         << "\n";
  // The digits of the highest number: with 12 pictures the width is 2, and picture 3 is printed as
  // " 3".
  const int width = static_cast<int>(std::to_string(count).size());
  for (const Picture& pic : library->pictures) {
    std::string name = pic.hasName ? NameForDisplay(pic.name) : "";
    // Pads by characters shown and not by bytes, which setw would count. A name already wider than
    // the column gets no blanks, where the plain subtraction would wrap to a huge number.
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

// The file's ending chooses the format, and is checked before the library is read.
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
  // Without a record there are no dots to write. Damaged and short pictures go on and are warned
  // of once the image is there.
  if (pic.state == PictureState::Missing)
    return Fail(io, "picture " + r.args[0] + " has a name but no picture");

  const DotRows dots = DotsOfRecord(pic.record);
  const DotSize dot = ExportDotSize(r.scale, r.pixelPerDot);
  std::vector<std::uint8_t> bytes;
  if (png) {
    auto made = PngImage(dots, dot, error);
    if (!made) return Fail(io, error);
    bytes = std::move(*made);
  } else {
    bytes = PbmImage(dots, dot);
  }
  const FileContent content[] = {{file, std::move(bytes), std::nullopt}};
  // Translates the steps of a file write into the edit steps that io.fault knows, so one test hook
  // serves both. With no hook set it gives 0, and the write goes on as usual.
  const WriteFault fault = [&io](WriteStep step, const fs::path& path) {
    if (!io.fault) return 0;
    switch (step) {
      case WriteStep::Create:
        return io.fault(EditStep::Create, path);
      case WriteStep::Write:
        return io.fault(EditStep::Write, path);
      case WriteStep::Sync:
        return io.fault(EditStep::Sync, path);
      case WriteStep::Rename:
        return io.fault(EditStep::Rename, path);
    }
    return 0;
  };
  if (!ReplaceFiles(content, error, fault)) return Fail(io, error);
  // These warnings describe what the written image shows, so they follow a successful write and a
  // failed one tells its error alone.
  const bool warned = pic.state != PictureState::Good;
  if (pic.state == PictureState::Damaged)
    Warn(io, "picture " + r.args[0] + " is damaged; its bytes are shown as dots");
  if (pic.state == PictureState::Short)
    Warn(io, "picture " + r.args[0] + " is short; the missing dots are empty");
  // The size told is dots times pixels per dot: with dot.wide 3, the 88 dots of a row make 264
  // pixels.
  io.out << "picture " << *n << (pic.hasName ? " " + Quoted(pic.name) : std::string())
         << " written to " << file << " (" << PictureWidth * dot.wide << " x "
         << PictureHeight * dot.high << " pixels)\n";
  return warned ? exit_code::Warnings : exit_code::Done;
}

int Add(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto name = NameFrom(r.args[1], io);
  if (!name) return exit_code::Failed;
  const auto image = ImportImage(r.args[0], r, o->marks, io);
  if (!image) return exit_code::Failed;
  const bool odd = WarnOfEmptyOrFull(*image, io);
  // Takes the entries out of `o`; from here on the list in `edit` is the one that counts.
  LibraryEdit edit{std::move(o->entries), name->bytes,
                   std::vector<std::uint8_t>(image->record.begin(), image->record.end())};
  // The new picture goes to the end with both its name and its record given, so no other picture
  // changes its number. In a library of 13 it becomes number 14.
  edit.entries.push_back({GivenPiece, GivenPiece});
  const int number = static_cast<int>(edit.entries.size());
  return Save(*o, edit, "added " + Describe(name->bytes, number) + ": " + image->summary,
              name->cut || odd, io);
}

int Replace(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto n = PictureNumber(r.args[0], o->count, io);
  if (!n) return exit_code::Failed;
  const auto image = ImportImage(r.args[1], r, o->marks, io);
  if (!image) return exit_code::Failed;
  const bool odd = WarnOfEmptyOrFull(*image, io);
  LibraryEdit edit{std::move(o->entries),
                   {},
                   std::vector<std::uint8_t>(image->record.begin(), image->record.end())};
  // Relies on the list holding an entry for each of the o->count pictures the number was checked
  // against.
  Entry& e = edit.entries[static_cast<std::size_t>(*n - 1)];
  // Only the record is exchanged. The entry keeps its index into the stored names, so the picture
  // keeps its name and its place.
  e.record = GivenPiece;
  return Save(*o, edit, "replaced " + Describe(NameOf(*o, edit, e), *n) + ": " + image->summary,
              odd, io);
}

int Rename(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto n = PictureNumber(r.args[0], o->count, io);
  if (!n) return exit_code::Failed;
  const auto name = NameFrom(r.args[1], io);
  if (!name) return exit_code::Failed;
  LibraryEdit edit{std::move(o->entries), name->bytes, {}};
  Entry& e = edit.entries[static_cast<std::size_t>(*n - 1)];
  // Must be read before e.name becomes GivenPiece; after that NameOf would return the new name as
  // the old one.
  const auto old = NameOf(*o, edit, e);
  const std::string was = old ? " (was " + Quoted(*old) + ")" : " (had no name)";
  e.name = GivenPiece;
  return Save(*o, edit, "picture " + std::to_string(*n) + " is now " + Quoted(name->bytes) + was,
              name->cut, io);
}

int Remove(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const auto n = PictureNumber(r.args[0], o->count, io);
  if (!n) return exit_code::Failed;
  LibraryEdit edit{std::move(o->entries), {}, {}};
  // Described before the erase, after which this position belongs to the next picture or to none.
  const std::string what =
      Describe(NameOf(*o, edit, edit.entries[static_cast<std::size_t>(*n - 1)]), *n);
  edit.entries.erase(edit.entries.begin() + (*n - 1));
  const int last = static_cast<int>(o->count);
  // Taking picture 3 out of 5 asks for pictures 4 to 5 moved by -1, told as "pictures 4 and 5 are
  // now 3 and 4".
  return Save(*o, edit, "removed " + what + "; " + Renumbered(*n + 1, last, -1), false, io);
}

int Move(const Request& r, Io io) {
  auto o = OpenForEdit(r, io);
  if (!o) return exit_code::Failed;
  const std::size_t count = o->count;
  const auto from = PictureNumber(r.args[0], count, io);
  if (!from) return exit_code::Failed;
  const auto to = PictureNumber(r.args[1], count, io);
  if (!to) return exit_code::Failed;
  LibraryEdit edit{std::move(o->entries), {}, {}};
  const std::string what =
      Describe(NameOf(*o, edit, edit.entries[static_cast<std::size_t>(*from - 1)]), *from);
  // Ends without a commit, so the files are not rewritten for a move that changes nothing.
  if (*from == *to) {
    io.out << what << " stays where it is; nothing changed\n";
    return exit_code::Done;
  }
  // Rotates just the stretch between the two places. In A B C D E, moving 2 to 4 gives A C D B E,
  // and moving 4 to 2 gives A D B C E.
  const auto a = edit.entries.begin() + (*from - 1), b = edit.entries.begin() + (*to - 1);
  if (*from < *to)
    std::rotate(a, a + 1, b + 1);
  else
    std::rotate(b, a, a + 1);
  // The pictures passed over shift one place the other way: moving 2 to 4 makes 3 and 4 into 2 and
  // 3, and moving 4 to 2 makes 2 and 3 into 3 and 4.
  const std::string others =
      *from < *to ? Renumbered(*from + 1, *to, -1) : Renumbered(*to, *from - 1, +1);
  return Save(*o, edit, what + " is now " + std::to_string(*to) + "; " + others, false, io);
}

int New(const Request& r, Io io) {
  fs::path given(r.library);
  // A path that ends in a slash names a folder and has no filename to build on.
  if (given.filename().empty())
    return Fail(io, r.library + ": give the library's name, such as CLUB.SDR");
  // "CLUB" becomes "CLUB.SDR", while "A.B" already has the extension ".B" and is refused next.
  if (!given.has_extension()) given += ".SDR";
  if (LowerAscii(given.extension().string()) != ".sdr")
    return Fail(io, r.library + ": a library's index ends in .SDR");
  const std::string base = given.stem().string();
  // tessivo takes the first dot of a library's name for its extension.
  if (base.empty() || base.find('.') != std::string::npos)
    return Fail(io, r.library + ": the name before .SDR cannot hold a dot");
  // The "." serves the folder checks alone. The two paths are built from the parent as given, so
  // messages show them the way the user wrote them.
  const fs::path folder = given.has_parent_path() ? given.parent_path() : fs::path(".");
  // The ending is written in capitals whatever was typed: "club.sdr" makes club.SDR and club.SHP.
  const fs::path index = given.parent_path() / (base + ".SDR");
  const fs::path pictures = given.parent_path() / (base + ".SHP");
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return Fail(io, folder.string() + ": no such folder");
  std::string error;
  auto session =
      EditSession::BeginNew(index, pictures, r.noWait ? LockWait::Never : LockWait::Forever, error);
  if (!session) return Fail(io, error + "; nothing was made");
  // Looks for both files after the session has begun, so that another run waiting on the same
  // library finds them once they are made. Case is ignored: an existing club.shp also stops a new
  // CLUB.
  for (const fs::path& p : {index, pictures}) {
    if (const auto found = FindIgnoringCase(folder, p.filename().string()))
      return Fail(io, found->string() + " already exists");
  }
  Composed composed;
  // An edit with no entries, which writes a library without pictures.
  if (!session->Commit({}, {}, composed, error, io.fault))
    return Fail(io, error + "; nothing was made");
  io.out << "made " << index.string() << " and " << pictures.filename().string()
         << ", an empty library\n";
  return exit_code::Done;
}

}  // namespace library_tool
