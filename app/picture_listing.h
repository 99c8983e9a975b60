#pragma once

namespace app {

// F4: the picture names of the library's index file, numbered, over the
// form. Leaves the last key it read in Label().ListingKey.
void ListPictureNames();

}  // namespace app
