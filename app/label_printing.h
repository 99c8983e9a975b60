// The print job of one cycle: picture file, save offer, printer, labels.
#pragma once

namespace app {

// Picture file check, save offer, address prefix, printer check, printing.
// True when the labels were sent.
bool RunPrintJob();

// Sends one label of Label().PictureRecord and Label().LabelText. False on a
// printer error.
bool PrintLabel();

}  // namespace app
