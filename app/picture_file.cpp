#include "app/picture_file.h"

#include "app/label_state.h"

namespace app {

std::string DerivePictureFileName(std::string_view libraryName) {
  std::string name(libraryName);
  // A "." in a directory name is no extension.
  const std::size_t sep = name.find_last_of("\\:");
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = name.find('.', start);
  if (dot != std::string::npos) name.erase(dot, 4);
  name += ".shp";
  if (name.size() > Line::Capacity) name.resize(Line::Capacity);
  return name;
}

bool OpenPictureFile(platform::DosFile& file, std::string_view name) {
  platform::AssignFile(file, name);
  platform::OpenFileForReading(file, printing::PictureRecordSize);
  return platform::LastIoError() == 0;
}

bool ReadPicture(platform::DosFile& file, int number, printing::PictureBytes& record) {
  if (number < 1 || number > platform::FileRecordCount(file)) {
    platform::LastIoError();
    return false;
  }
  platform::SeekRecord(file, number - 1);
  if (platform::LastIoError() != 0) return false;
  platform::ReadRecord(file, record.data());
  return platform::LastIoError() == 0;
}

}  // namespace app
