// A Print Master picture library as found on the host: the names of the .SDR
// index and the records of the .shp picture file beside it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printing/library/library_files.h"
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

// Reads both files, as they were before any edit cut off between its
// renames, and while no edit renames them. Fails (with `error` set) only
// when the index or the picture file cannot be read at all, or both names
// lead to one file; damaged and short records and counts that do not agree
// are kept and told in `problems`.
std::optional<Library> ReadLibrary(const std::filesystem::path& indexPath, std::string& error);

// Each picture of open files in turn, with what is wrong told in `problems`
// as ReadLibrary tells it. False (with `error`) when a file cannot be read.
bool ScanLibrary(const LibraryFiles& files, std::vector<std::string>& problems,
                 const std::function<void(Picture&&)>& each, std::string& error);

}  // namespace printing
