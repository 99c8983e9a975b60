// A Print Master picture library as found on the host: the names of the .SDR
// index and the records of the .shp picture file beside it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "printing/library/picture_record.h"

namespace printing {

enum class PictureState {
  Good,
  Damaged,  // a record whose header is not that of a picture
  Short,    // the file ends inside the record
  Missing,  // a name with no record
};

struct Picture {
  int number = 0;    // the number a user types, counted from 1
  std::string name;  // the 16 bytes as stored, empty when the index has fewer
  bool hasName = false;
  std::vector<std::uint8_t> record;  // up to 577 bytes
  PictureState state = PictureState::Good;
};

struct Library {
  std::filesystem::path indexPath;
  std::filesystem::path picturePath;
  std::vector<Picture> pictures;      // one per name or record, whichever are more
  std::vector<std::string> problems;  // each worth telling the user
};

// Dot (x, y) of a record, x 0 to 87 from the left, y 0 to 51 from the top;
// false outside the bytes present.
bool PictureDot(const std::vector<std::uint8_t>& record, int x, int y);

// The picture file of an index: the same name with ".shp" for its extension.
std::string PictureFileName(const std::filesystem::path& indexPath);

// Reads both files. Fails (with `error` set) only when the index or the
// picture file cannot be read at all; damaged and short records and counts
// that do not agree are kept and told in `problems`.
std::optional<Library> ReadLibrary(const std::filesystem::path& indexPath, std::string& error);

}  // namespace printing
