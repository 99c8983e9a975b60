// The label program's way to a Print Master library: DOS names turned into
// the host files that printing's library reader reads.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos/files.h"
#include "printing/library/picture_record.h"

namespace app {

// The .shp name that belongs to a library name: the file name part (after
// the last "\" or ":") named by the library rule, the result cut to 30
// characters.
std::string DerivePictureFileName(std::string_view libraryName);

// Undoes an edit of the library that was cut off between its renames, so
// that its files are read as they were; nothing when the name leads to no
// file. Leaves no error pending.
void FinishLibraryEdit(std::string_view libraryName);

// Opens the picture file for reading only. False when it cannot be opened;
// the error is cleared either way.
bool OpenPictureFile(platform::DosFile& file, std::string_view name);

// Picture number (counted from 1) into record. False when the file has no
// whole record for that number.
bool ReadPicture(platform::DosFile& file, int number, printing::PictureBytes& record);

}  // namespace app
