#include <gtest/gtest.h>

#include "app/picture_file.h"

namespace {

TEST(DerivePictureFileName, ExtensionOfTheFileNameGivesWayToShp) {
  const struct {
    const char* library;
    const char* picture;
  } cases[] = {
      {"ANIMALS.SDR", "ANIMALS.shp"},
      {"C:\\PM\\ANIMALS.SDR", "C:\\PM\\ANIMALS.shp"},
      {"ANIMALS", "ANIMALS.shp"},
      {"C:ANIMALS.SDR", "C:ANIMALS.shp"},
      // A dot in a directory name is no extension.
      {"C:\\P.M\\ANIMALS.SDR", "C:\\P.M\\ANIMALS.shp"},
      {"C:\\P.M\\ANIMALS", "C:\\P.M\\ANIMALS.shp"},
      // Four characters from the first dot: fewer go whole, more leave the rest.
      {"A.B", "A.shp"},
      {"ART.", "ART.shp"},
      {"ART.SDRX", "ARTX.shp"},
      {"ART.SDR.OLD", "ART.OLD.shp"},
      // Cut to 30 characters after ".shp" is added.
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.shp"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ12", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12.s"},
      {"C:\\LIBRARIES\\PICTURES\\ANIM.SDR", "C:\\LIBRARIES\\PICTURES\\ANIM.shp"},
      {"", ".shp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    EXPECT_EQ(app::DerivePictureFileName(c.library), c.picture);
  }
}

}  // namespace
