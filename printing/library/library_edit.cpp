/*
 * Composes an edited library from old and given pieces and swaps it in for the old pair of files.
 * An EditSession takes the lock, undoes an interrupted edit and only then opens the files. Its
 * Commit streams the output of ComposeLibrary through two NewFile objects into hidden files beside
 * the targets, keeps the old files under second names and notes the planned renames in an intent
 * file. From then until the intent file is removed, a failure leads back to the old library
 * through UndoInterruptedEdit. An EditFault can make single steps fail with a chosen error number.
 */
#include "printing/library/library_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "printing/host/host_files.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

// The result is used as an errno value: 0 lets the step go ahead, anything else makes the caller
// fail as if the system call had. An empty EditFault is the normal case.
int Injected(const EditFault& fault, EditStep step, const fs::path& path) {
  return fault ? fault(step, path) : 0;
}

std::string Why(int err) { return std::strerror(err); }

// A bare file name such as ART.SDR has an empty parent path, which could not be opened as a
// folder, so it becomes ".".
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Flushing a file does not make its name durable; renames and removals need an fsync of the folder
// itself. This is best effort: no failure is reported.
void SyncFolder(const fs::path& folder) {
  FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

// The mode a replacement gets: the old file's, or what a new file would get.
mode_t ModeFor(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // The mask can only be read by setting it, so the next call puts it straight back. With a mask
  // of 022 a new file gets 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool IsGood(const std::vector<std::uint8_t>& record) {
  return record.size() == PictureRecordSize &&
         std::equal(PictureMark.begin(), PictureMark.end(), record.begin());
}

// The record must be a whole one, since byte 576 is read without a check; both callers test IsGood
// first.
RecordMarks MarksOf(const std::vector<std::uint8_t>& record) {
  RecordMarks marks;
  std::copy_n(record.begin(), marks.head.size(), marks.head.begin());
  marks.tail = record[PictureRecordSize - 1];
  return marks;
}

// A file of the edit being written: buffered, so that a library streams
// through a few pages of memory whatever its size.
class NewFile {
 public:
  NewFile(fs::path target, const EditFault& fault) : target_(std::move(target)), fault_(fault) {}
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // Removes whatever is still named here, so an early return from Commit cleans up by itself.
  // Rename, DropBackup and Forget clear the names of files that must not be removed any more.
  ~NewFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (!backup_.empty()) ::unlink(backup_.c_str());
  }

  const fs::path& target() const { return target_; }
  const fs::path& temp() const { return temp_; }
  const fs::path& backup() const { return backup_; }
  std::string name() const { return target_.filename().string(); }

  bool Create(std::string& error) {
    // The new file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp overwrites the six X's in place, so templ holds the real name afterwards.
    std::string templ = (FolderOf(target_) / ("." + name() + ".XXXXXX")).string();
    int err = Injected(fault_, EditStep::Create, target_);
    FileHandle fd(err ? -1 : ::mkstemp(templ.data()));
    if (!fd) {
      if (!err) err = errno;
      error = "cannot make a new " + name() + " in " + FolderOf(target_).string() + ": " + Why(err);
      return false;
    }
    // Remembered before the permissions are set, so that the destructor removes the file if fchmod
    // fails.
    temp_ = templ;
    fd_ = std::move(fd);
    // mkstemp creates the file with mode 0600, which would otherwise replace the mode of the old
    // file.
    if (::fchmod(fd_.get(), ModeFor(target_)) != 0) {
      error = "cannot set the permissions of the new " + name() + ": " + Why(errno);
      return false;
    }
    return true;
  }

  bool Append(const std::uint8_t* bytes, std::size_t size) {
    if (err_) return false;
    while (size > 0) {
      // A piece may be split over two flushes: 113 records of 577 bytes fill 65201 of the 65536
      // bytes, so 335 bytes of the next record go out with this buffer and 242 start the following
      // one.
      const std::size_t room = BufferSize - used_;
      const std::size_t n = std::min(room, size);
      std::memcpy(buffer_.data() + used_, bytes, n);
      used_ += n, bytes += n, size -= n;
      if (used_ == BufferSize && !Flush()) return false;
    }
    return true;
  }

  // Everything written and flushed to the disk.
  bool Finish(std::string& error) {
    // Writes out the partly filled buffer. Even an empty file passes through Flush, so its Write
    // fault is still asked for.
    if (!Flush()) {
      error = "cannot write " + name() + ": " + Why(err_);
      return false;
    }
    int err = Injected(fault_, EditStep::Sync, target_);
    if (!err && ::fsync(fd_.get()) != 0) err = errno;
    // Closed even when the sync failed, keeping the first error. Release gives up the descriptor
    // beforehand, so FileHandle does not close it a second time.
    if (::close(fd_.Release()) != 0 && !err) err = errno;
    if (err) {
      error = "cannot write " + name() + " to the disk: " + Why(err);
      return false;
    }
    return true;
  }
  // Set when a write failed: what to tell.
  std::optional<std::string> WriteError() const {
    if (!err_) return std::nullopt;
    return "cannot write " + name() + ": " + Why(err_);
  }

  // The old file kept under another name for an undo: a second link to it,
  // or a copy where the file system has no links.
  bool KeepOld(std::string& error) {
    struct stat st {};
    // backup_ stays empty here, and Commit passes that on as an empty backup name in the intent
    // step.
    if (::lstat(target_.c_str(), &st) != 0) return true;  // a new file: nothing to keep
    int err = Injected(fault_, EditStep::Backup, target_);
    std::random_device random;
    // link refuses a name that exists, so mkstemp, which creates its file, cannot supply one;
    // names are made up here and a taken one is retried up to 100 times.
    for (int attempt = 0; !err && attempt < 100; ++attempt) {
      static constexpr char Letters[] =
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
      std::string unique;
      for (int i = 0; i < 6; ++i) unique += Letters[random() % (sizeof Letters - 1)];
      const fs::path backup = FolderOf(target_) / ("." + name() + "." + unique);
      // The link is a second name for the same file, so the old bytes stay reachable once Rename
      // has put another file under the target's name.
      if (::link(target_.c_str(), backup.c_str()) == 0) {
        backup_ = backup;
        return true;
      }
      if (errno == EEXIST) continue;
      // These errors say that no link can be made here at all, so another name would not help and
      // the contents are copied.
      if (errno == EPERM || errno == EXDEV || errno == EOPNOTSUPP || errno == EMLINK)
        return CopyOld(backup, error);
      err = errno;
    }
    // Reached without an error only when all 100 names were taken.
    if (!err) err = EEXIST;
    error = "cannot keep the old " + name() + " until the edit is done: " + Why(err);
    return false;
  }

  bool Rename(std::string& error) {
    int err = Injected(fault_, EditStep::Rename, target_);
    // rename replaces the target in one step: whoever opens that name gets the old file or the new
    // one, never a part.
    if (!err && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err) {
      error = "cannot put the new " + name() + " in place: " + Why(err);
      return false;
    }
    temp_.clear();
    return true;
  }

  // After the commit: the kept old file goes.
  void DropBackup() {
    // Commit calls this only after the intent file is gone; before that an undo still needs the
    // old file.
    if (!backup_.empty()) ::unlink(backup_.c_str());
    backup_.clear();
  }
  // After an undo that renamed the kept file back.
  void Forget() {
    // Drops the names without touching the files. Commit also calls it when the undo failed,
    // because the destructor would otherwise delete the backups a later undo depends on.
    temp_.clear();
    backup_.clear();
  }

 private:
  static constexpr std::size_t BufferSize = 64 * 1024;

  bool Flush() {
    // The first error sticks: each later Append or Flush fails at once and WriteError can still
    // report it.
    if (err_) return false;
    // The fault is asked once per file, at the first flush, not once per buffer.
    if (!checked_) {
      checked_ = true;
      err_ = Injected(fault_, EditStep::Write, target_);
      if (err_) return false;
    }
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the rest is offered again; a call cut short by a
    // signal is simply repeated.
    while (done < used_) {
      const ssize_t n = ::write(fd_.get(), buffer_.data() + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        err_ = errno;
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    used_ = 0;
    return true;
  }

  bool CopyOld(const fs::path& backup, std::string& error) {
    std::string templ = backup.string();
    FileHandle in(::open(target_.c_str(), O_RDONLY | O_CLOEXEC));
    // O_EXCL refuses a name already in use, and mode 0600 keeps the copy private until the final
    // mode is set below.
    FileHandle out(in ? ::open(templ.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1);
    if (!out) {
      error = "cannot keep the old " + name() + " until the edit is done: " + Why(errno);
      return false;
    }
    // Set once the file exists, so that the destructor removes a half-made copy.
    backup_ = backup;
    std::vector<std::uint8_t> chunk(BufferSize);
    for (std::int64_t at = 0;;) {
      const std::size_t n = ReadAt(in.get(), chunk.data(), chunk.size(), at);
      if (n == 0) break;
      std::size_t done = 0;
      while (done < n) {
        const ssize_t w = ::write(out.get(), chunk.data() + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
          error = "cannot keep the old " + name() + " until the edit is done: " + Why(errno);
          return false;
        }
        done += static_cast<std::size_t>(w);
      }
      at += static_cast<std::int64_t>(n);
    }
    // The copy must be on the disk before the intent file names it, or an undo after a crash could
    // bring back incomplete data.
    if (::fchmod(out.get(), ModeFor(target_)) != 0 || ::fsync(out.get()) != 0) {
      error = "cannot keep the old " + name() + " until the edit is done: " + Why(errno);
      return false;
    }
    return true;
  }

  fs::path target_, temp_, backup_;
  // Held by reference, so the EditFault must outlive this object, as the parameter of Commit does.
  const EditFault& fault_;
  FileHandle fd_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(BufferSize);
  std::size_t used_ = 0;
  int err_ = 0;
  bool checked_ = false;
};

// The intent file put in place whole: written beside, flushed, renamed.
bool WriteIntent(const fs::path& indexPath, const std::vector<IntentStep>& steps,
                 const EditFault& fault, std::string& error) {
  const fs::path intent = IntentFileOf(indexPath);
  std::string templ = intent.string() + ".XXXXXX";
  int err = Injected(fault, EditStep::Intent, indexPath);
  FileHandle fd(err ? -1 : ::mkstemp(templ.data()));
  if (!err && !fd) err = errno;
  const std::string text = FormatIntent(steps);
  std::size_t done = 0;
  // Each step from here on runs only while err is 0, so the first failure skips the rest and is
  // the one reported.
  while (!err && done < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(fd.get()) != 0) err = errno;
  if (fd && ::close(fd.Release()) != 0 && !err) err = errno;
  // Renamed only after the sync, so a file under the intent name is complete.
  if (!err && ::rename(templ.c_str(), intent.c_str()) != 0) err = errno;
  if (err) {
    // X's still in place mean that mkstemp made no file, so there is nothing to remove.
    if (templ.find("XXXXXX") == std::string::npos) ::unlink(templ.c_str());
    error = "cannot write the note of the edit beside " + indexPath.filename().string() + ": " +
            Why(err);
    return false;
  }
  // The note must be durable before Commit renames the first library file.
  SyncFolder(FolderOf(indexPath));
  return true;
}

}  // namespace

RecordMarks LibraryMarks(const Library& library) {
  for (const Picture& pic : library.pictures)
    if (pic.state == PictureState::Good && IsGood(pic.record)) return MarksOf(pic.record);
  return {};
}

RecordMarks LibraryMarks(const LibraryFiles& library) {
  // Reads one record at a time and stops at the first good one, so a large library is rarely read
  // to its end.
  for (std::size_t i = 0; i < library.RecordCount(); ++i) {
    const auto record = library.Record(i);
    if (record && IsGood(*record)) return MarksOf(*record);
  }
  return {};
}

PictureBytes MakeRecord(const RecordMarks& marks, const DotRows& dots) {
  PictureBytes record{};
  std::copy(marks.head.begin(), marks.head.end(), record.begin());
  std::copy(dots.begin(), dots.end(), record.begin() + RowsOffset);
  record[PictureRecordSize - 1] = marks.tail;
  return record;
}

bool FilesAgree(const Library& library) {
  for (const Picture& pic : library.pictures) {
    if (!pic.hasName || pic.name.size() != PictureNameSize) return false;
    if (pic.state == PictureState::Missing || pic.state == PictureState::Short) return false;
  }
  return true;
}

// With 3 names and 2 records the entries are {0, 0}, {1, 1} and {2, NoPiece}.
std::vector<Entry> EntriesOf(std::size_t names, std::size_t records) {
  std::vector<Entry> entries(std::max(names, records));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i < names) entries[i].name = static_cast<std::int32_t>(i);
    if (i < records) entries[i].record = static_cast<std::int32_t>(i);
  }
  return entries;
}

// The functions hold a reference, so the library must outlive the OldPieces; the same goes for the
// overload below.
OldPieces PiecesOf(const LibraryFiles& library) {
  return {[&library](std::size_t i) { return library.Name(i); },
          [&library](std::size_t i) { return library.Record(i); }};
}

OldPieces PiecesOf(const Library& library) {
  return {[&library](std::size_t i) -> std::optional<std::string> {
            if (i >= library.pictures.size() || !library.pictures[i].hasName) return std::nullopt;
            return library.pictures[i].name;
          },
          [&library](std::size_t i) -> std::optional<std::vector<std::uint8_t>> {
            if (i >= library.pictures.size() || library.pictures[i].state == PictureState::Missing)
              return std::nullopt;
            return library.pictures[i].record;
          }};
}

bool ComposeLibrary(const LibraryEdit& edit, const OldPieces& old, const RecordMarks& marks,
                    const ByteSink& index, const ByteSink& pictures, Composed& out,
                    std::string& error) {
  const std::vector<Entry>& entries = edit.entries;
  out = {};
  // Counts run to the last entry that has a piece. Names {0, NoPiece, 2, NoPiece} give names = 3:
  // the second is a gap to fill, the fourth is simply not written.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name != NoPiece) out.names = i + 1;
    if (entries[i].record != NoPiece) out.records = i + 1;
  }
  auto unreadable = [&](const char* what, std::int32_t from) {
    error = std::string("cannot read the ") + what + " of picture " + std::to_string(from + 1) +
            " of the library";
    return false;
  };
  for (std::size_t i = 0; i < out.names; ++i) {
    const std::string number = std::to_string(i + 1);
    std::string name;
    const std::int32_t from = entries[i].name;
    if (from == NoPiece) {
      name.assign(PictureNameSize, ' ');
      out.filled.push_back("picture " + number + " had no name: it is given 16 blanks");
    } else {
      if (from == GivenPiece) {
        name = edit.givenName;
      } else if (const auto stored = old.name(static_cast<std::size_t>(from))) {
        name = *stored;
      } else {
        return unreadable("name", from);
      }
      // Only the last name may stay short. A 10-byte name moved forward gets 6 blanks, since each
      // name after it would otherwise start 6 bytes early.
      if (name.size() < PictureNameSize && i + 1 < out.names) {
        name.resize(PictureNameSize, ' ');
        out.filled.push_back("the short name of picture " + number + " is filled out with blanks");
      }
    }
    // A failing sink leaves error untouched; Commit then takes the message from the NewFile that
    // failed.
    if (!index(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())) return false;
  }
  for (std::size_t i = 0; i < out.records; ++i) {
    const std::string number = std::to_string(i + 1);
    std::vector<std::uint8_t> record;
    const std::int32_t from = entries[i].record;
    if (from == NoPiece) {
      const PictureBytes empty = MakeRecord(marks, DotRows{});
      record.assign(empty.begin(), empty.end());
      out.filled.push_back("picture " + number + " had no picture: it is given an empty one");
    } else {
      if (from == GivenPiece) {
        record = edit.givenRecord;
      } else if (auto stored = old.record(static_cast<std::size_t>(from))) {
        record = std::move(*stored);
      } else {
        return unreadable("record", from);
      }
      // The same rule as for names, but filled with zero bytes, which includes the record's last
      // byte when that is absent.
      if (record.size() < PictureRecordSize && i + 1 < out.records) {
        record.resize(PictureRecordSize, 0);
        out.filled.push_back("the short picture " + number + " is filled out with empty dots");
      }
    }
    if (!pictures(record.data(), record.size())) return false;
  }
  return true;
}

LibraryContent ComposeInMemory(const LibraryEdit& edit, const OldPieces& old,
                               const RecordMarks& marks) {
  LibraryContent content;
  // Makes a sink that appends to one of the vectors by reference and cannot refuse data.
  auto into = [](std::vector<std::uint8_t>& v) {
    return [&v](const std::uint8_t* b, std::size_t n) {
      v.insert(v.end(), b, b + n);
      return true;
    };
  };
  Composed composed;
  std::string error;
  ComposeLibrary(edit, old, marks, into(content.index), into(content.pictures), composed, error);
  content.filled = std::move(composed.filled);
  return content;
}

std::optional<EditSession> EditSession::Begin(const fs::path& given, LockWait wait,
                                              std::string& error,
                                              const std::function<void()>& waiting) {
  const fs::path located = LocateIndex(given).value_or(given);
  EditSession session;
  session.indexPath_ = RealIndexPath(given);
  // The order matters: the lock keeps other edits out, the undo may rename files, and only after
  // that does opening them show the settled library.
  session.lock_ = LibraryLock::Take(session.indexPath_, wait, error, waiting);
  if (!session.lock_) return std::nullopt;
  if (!UndoInterruptedEdit(session.indexPath_, error)) return std::nullopt;
  RemoveLeftovers(session.indexPath_);
  session.files_ = LibraryFiles::Open(located, error);
  if (!session.files_) return std::nullopt;
  std::error_code ec;
  // Resolves symbolic links, because renaming over a link would replace the link and not the file
  // it leads to.
  session.picturePath_ = fs::weakly_canonical(session.files_->picturePath(), ec);
  if (ec) session.picturePath_ = session.files_->picturePath();
  const std::string pictureName = session.picturePath_.filename().string();
  // Both files must share a folder, because the intent steps hold bare file names and a single
  // intent file lies beside the index. Names are compared without regard to case.
  if (FolderOf(session.picturePath_) != FolderOf(session.indexPath_) ||
      LowerAscii(pictureName) !=
          LowerAscii(PictureFileName(session.indexPath_.filename().string()))) {
    error = session.files_->indexPath().string() +
            ": the index and the picture file lead to files in other folders or of other "
            "names; edit the files they lead to";
    return std::nullopt;
  }
  return session;
}

std::optional<EditSession> EditSession::BeginNew(const fs::path& index, const fs::path& pictures,
                                                 LockWait wait, std::string& error) {
  // files_ stays empty, so files() gives null and Commit counts no old names.
  EditSession session;
  session.indexPath_ = index;
  session.picturePath_ = pictures;
  session.lock_ = LibraryLock::Take(index, wait, error);
  if (!session.lock_) return std::nullopt;
  if (!UndoInterruptedEdit(index, error)) return std::nullopt;
  RemoveLeftovers(index);
  return session;
}

bool EditSession::ReadOnly() const {
  for (const fs::path& p : {indexPath_, picturePath_}) {
    struct stat st {};
    // 0444 & 0222 is 0, hence read-only, while 0644 leaves 0200. A file that does not exist is
    // passed over. Commit does not ask this itself, and a rename needs write permission on the
    // folder only.
    if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 0222) == 0) return true;
  }
  return false;
}

bool EditSession::Commit(const LibraryEdit& edit, const RecordMarks& marks, Composed& composed,
                         std::string& error, const EditFault& fault) {
  const std::size_t oldNames = files_ ? files_->NameCount() : 0;
  std::size_t newRecords = 0;
  for (std::size_t i = 0; i < edit.entries.size(); ++i)
    if (edit.entries[i].record != NoPiece) newRecords = i + 1;
  // At every moment each name has its record: the picture file goes first,
  // unless the edit leaves fewer records than the old index has names.
  const bool indexFirst = newRecords < oldNames;
  NewFile pictures(picturePath_, fault), index(indexPath_, fault);
  NewFile* order[] = {indexFirst ? &index : &pictures, indexFirst ? &pictures : &index};

  for (NewFile* f : order)
    if (!f->Create(error)) return false;
  // For a new library both functions are empty and calling one would throw, so its entries may
  // hold only GivenPiece or NoPiece.
  const OldPieces old = files_ ? PiecesOf(*files_) : OldPieces{};
  auto sink = [](NewFile& f) {
    return [&f](const std::uint8_t* b, std::size_t n) { return f.Append(b, n); };
  };
  if (!ComposeLibrary(edit, old, marks, sink(index), sink(pictures), composed, error)) {
    if (error.empty()) error = index.WriteError().value_or(pictures.WriteError().value_or(""));
    return false;
  }
  // Both new files must be on the disk before either old one is replaced.
  for (NewFile* f : order)
    if (!f->Finish(error)) return false;
  for (NewFile* f : order)
    if (!f->KeepOld(error)) return false;

  // The steps are listed in the order of the renames below.
  std::vector<IntentStep> steps;
  for (NewFile* f : order)
    steps.push_back({f->name(), f->temp().filename().string(),
                     f->backup().empty() ? std::string() : f->backup().filename().string()});
  // Until this succeeds the library's own files are untouched, so a plain return is enough;
  // afterwards a failure has to go through undo.
  if (!WriteIntent(indexPath_, steps, fault, error)) return false;

  // `why` may be `error` itself, as in the rename loop, so the undo reports into a string of its
  // own.
  auto undo = [&](const std::string& why) {
    std::string undoError;
    if (UndoInterruptedEdit(indexPath_, undoError)) {
      for (NewFile* f : order) f->Forget();
      error = why;
    } else {
      for (NewFile* f : order) f->Forget();
      error = why + "; and the library could not be put back yet (" + undoError +
              "): the next program to open it does that";
    }
    return false;
  };
  for (NewFile* f : order)
    if (!f->Rename(error)) return undo(error);
  const fs::path folder = FolderOf(indexPath_);
  // The renames must be durable before the note of them goes, or a crash could leave a
  // half-swapped library with nothing to undo it by.
  SyncFolder(folder);
  // The edit is done once the intent file is gone.
  int err = Injected(fault, EditStep::Commit, indexPath_);
  if (!err && ::unlink(IntentFileOf(indexPath_).c_str()) != 0) err = errno;
  if (err)
    return undo("cannot finish the edit of " + indexPath_.filename().string() + ": " + Why(err));
  // Makes the removal durable before the backups go; otherwise the intent file could reappear
  // after a crash and name old files that no longer exist.
  SyncFolder(folder);
  for (NewFile* f : order) f->DropBackup();
  // files_ is not reopened: its descriptors still lead to the old files, so files() shows the
  // library from before the edit.
  return true;
}

}  // namespace printing
