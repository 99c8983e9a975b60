// The picture file (.shp) of a library: its name and its records.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/files.h"
#include "printing/library/picture_record.h"

namespace app {

// The .shp name that belongs to a library name: the extension of the file
// name part (from its first ".", four characters) gives way to ".shp", and
// the result is cut to 30 characters.
std::string DerivePictureFileName(std::string_view libraryName);

// Opens the picture file for reading only. False when it cannot be opened;
// the error is cleared either way.
bool OpenPictureFile(platform::DosFile& file, std::string_view name);

// Picture number (counted from 1) into record. False when the file has no
// whole record for that number.
bool ReadPicture(platform::DosFile& file, int number, printing::PictureBytes& record);

}  // namespace app
