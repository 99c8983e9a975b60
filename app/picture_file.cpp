#include "app/picture_file.h"

#include "app/label_state.h"
#include "printing/library/library_files.h"
#include "printing/library/library_guard.h"

namespace app {

std::string DerivePictureFileName(std::string_view libraryName) {
  // A "." in a directory name is no extension.
  const std::size_t sep = libraryName.find_last_of("\\:");
  const std::size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  std::string name(libraryName.substr(0, start));
  name += printing::PictureFileName(libraryName.substr(start));
  if (name.size() > Line::Capacity) name.resize(Line::Capacity);
  return name;
}

void FinishLibraryEdit(std::string_view libraryName) {
  if (libraryName.empty()) return;
  platform::DosFile index;
  platform::AssignFile(index, libraryName);
  platform::OpenFileForReading(index, 1);
  if (platform::LastIoError() != 0) return;
  const std::string host = index.hostPath;
  platform::CloseFile(index);
  platform::LastIoError();
  // The program reads on when the library cannot be put back: each of its
  // reads takes one file, and either file alone is whole.
  std::string error;
  printing::FinishInterruptedEdit(printing::RealIndexPath(host), printing::LockWait::Brief, error);
}

bool OpenPictureFile(platform::DosFile& file, std::string_view name) {
  platform::AssignFile(file, name);
  platform::OpenFileForReading(file, printing::PictureRecordSize);
  return platform::LastIoError() == 0;
}

bool ReadPicture(platform::DosFile& file, int number, printing::PictureBytes& record) {
  platform::LastIoError();
  return file.isOpen && printing::ReadPictureRecord(file.fd, number, record);
}

}  // namespace app
