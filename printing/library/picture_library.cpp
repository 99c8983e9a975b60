#include "printing/library/picture_library.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "printing/host/host_files.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

std::string HexBytes(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::string text;
  char hex[4];
  for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
    text += hex;
  }
  return text;
}

// The index as given, or the file of that name in another case.
std::optional<fs::path> LocateIndex(const fs::path& given) {
  std::error_code ec;
  if (fs::is_regular_file(given, ec)) return given;
  const fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
  return FindIgnoringCase(dir, given.filename().string());
}

}  // namespace

bool PictureDot(const std::vector<std::uint8_t>& record, int x, int y) {
  if (x < 0 || x >= PictureWidth || y < 0 || y >= PictureHeight) return false;
  const std::size_t at =
      RowsOffset + RowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8);
  if (at >= record.size()) return false;
  return (record[at] & (0x80 >> (x % 8))) != 0;
}

std::string PictureFileName(const fs::path& indexPath) {
  return indexPath.stem().string() + ".shp";
}

std::optional<Library> ReadLibrary(const fs::path& indexPath, std::string& error) {
  const auto index = LocateIndex(indexPath);
  if (!index) {
    error = indexPath.string() + ": no such index file";
    return std::nullopt;
  }
  const auto names = ReadWholeFile(*index);
  if (!names) {
    error = index->string() + ": cannot be read";
    return std::nullopt;
  }
  const fs::path dir = index->has_parent_path() ? index->parent_path() : fs::path(".");
  const std::string pictureName = PictureFileName(*index);
  const auto pictureFile = FindIgnoringCase(dir, pictureName);
  if (!pictureFile) {
    error = index->string() + ": no picture file " + pictureName + " beside it";
    return std::nullopt;
  }
  const auto records = ReadWholeFile(*pictureFile);
  if (!records) {
    error = pictureFile->string() + ": cannot be read";
    return std::nullopt;
  }

  Library lib;
  lib.indexPath = *index;
  lib.picturePath = *pictureFile;
  const std::string indexName = index->filename().string();
  const std::string shpName = pictureFile->filename().string();
  const std::size_t nameCount = (names->size() + PictureNameSize - 1) / PictureNameSize;
  const std::size_t recordCount = (records->size() + PictureRecordSize - 1) / PictureRecordSize;

  for (std::size_t i = 0; i < std::max(nameCount, recordCount); ++i) {
    Picture pic;
    pic.number = static_cast<int>(i + 1);
    const std::string number = std::to_string(pic.number);
    if (i < nameCount) {
      const std::size_t from = i * PictureNameSize;
      const std::size_t to = std::min(from + PictureNameSize, names->size());
      pic.name.assign(names->begin() + static_cast<std::ptrdiff_t>(from),
                      names->begin() + static_cast<std::ptrdiff_t>(to));
      pic.hasName = true;
      if (to - from < PictureNameSize) {
        lib.problems.push_back(indexName + " ends inside the name of picture " + number + ": " +
                               std::to_string(to - from) + " of 16 bytes");
      }
    }
    if (i < recordCount) {
      const std::size_t from = i * PictureRecordSize;
      const std::size_t to = std::min(from + PictureRecordSize, records->size());
      pic.record.assign(records->begin() + static_cast<std::ptrdiff_t>(from),
                        records->begin() + static_cast<std::ptrdiff_t>(to));
      if (to - from < PictureRecordSize) {
        pic.state = PictureState::Short;
        lib.problems.push_back(shpName + " ends inside picture " + number + ": " +
                               std::to_string(to - from) + " of 577 bytes");
      } else if (!std::equal(PictureMark.begin(), PictureMark.end(), pic.record.begin())) {
        pic.state = PictureState::Damaged;
        lib.problems.push_back(shpName + ": picture " + number + " does not look like a picture" +
                               " (it begins " + HexBytes(pic.record, 3) + ", not 0B 34 58)");
      }
    } else {
      pic.state = PictureState::Missing;
    }
    lib.pictures.push_back(std::move(pic));
  }

  if (nameCount != recordCount) {
    lib.problems.push_back(indexName + " has " + std::to_string(nameCount) + " names but " +
                           shpName + " has " + std::to_string(recordCount) + " pictures");
  }
  if (lib.pictures.empty()) lib.problems.push_back(indexName + ": the library holds no pictures");
  return lib;
}

}  // namespace printing
