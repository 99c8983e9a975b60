// The picker's per-call state, its list entries, and the operations the
// picker's files share. Internal to the picker.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picker/picker.h"
#include "platform/dos/directories.h"
#include "platform/heap.h"
#include "platform/screen/cursor.h"
#include "platform/types.h"

namespace picker {

using Text80 = platform::CountedString<80>;

struct FileEntry;

// A link of the entry chain: the entry's place in the heap as a 32-bit
// offset, so that an entry is one 32-byte block. Reads and assigns like a
// pointer to the entry; every entry it names lies in the heap.
class EntryLink {
 public:
  EntryLink() = default;
  EntryLink(FileEntry* e) : offset_(platform::BlockOffset(e)) {}  // NOLINT: a pointer by design
  operator FileEntry*() const { return static_cast<FileEntry*>(platform::BlockAt(offset_)); }
  FileEntry* operator->() const { return *this; }

 private:
  std::uint32_t offset_ = platform::NoBlock;
};

// One listed entry: one heap block, chained in list order. Everything before
// Prev is the payload that sorting exchanges; the chain is never relinked.
// Attr and DosIndex stand before Size so that nothing is padded.
struct FileEntry {
  platform::CountedString<8> Name;  // before the first ".", or ".."
  platform::CountedString<3> Ext;
  std::uint8_t Attr = 0;
  std::uint16_t DosIndex = 0;  // position in search order, restores the native order
  std::int32_t Size = 0;       // as the search reports it; 0 for directories
  std::uint32_t DateTime = 0;  // packed DOS date (high word) and time (low word)
  EntryLink Prev;
  EntryLink Next;
};
static_assert(sizeof(FileEntry) == 32, "a list entry is one 32-byte block");

// A listing stops here rather than let the 16-bit counters wrap.
inline constexpr std::uint16_t MaxEntries = 65535;

// Free bytes a pass needs before it starts (two entries) and before every
// further entry, so that no allocation of the picker can fail.
inline constexpr std::size_t PassReserve = 2 * sizeof(FileEntry);
inline constexpr std::size_t EntryReserve = sizeof(FileEntry);

struct PickerState {
  Text80 Mask;         // as last given by the caller, a typed mask or the Alt-C dialog
  Text80 StartDir;     // current directory when the call began, e.g. C:\LABELS
  Text80 Dir;          // directory listed, normally ending in "\"
  Text80 NamePattern;  // file pattern listed in Dir
  Text80 ResultName;
  std::int16_t ResultCode = result::Chosen;  // handed to the caller when the call ends

  EntryLink Head;
  EntryLink Tail;
  std::uint16_t EntryCount = 0;
  std::uint16_t DirCount = 0;    // attribute exactly 16, ".." included
  std::uint64_t TotalBytes = 0;  // wide enough for any 65,535 sizes

  std::uint8_t SortOrder = 1;
  bool Ascending = true;
  bool LongBox = true;
  bool Zoomed = false;
  int Columns = 1;

  // 1-based positions in display order; int, since a list holds up to 65,535.
  int TopIndex = 1, BottomIndex = 0, CurrentIndex = 1;

  // Box geometry, 1-based screen columns and rows.
  int Left = 0, Right = 0, FrameTop = 0, ListTop = 0, FrameBottom = 0;
  int Rows = 0;
  int NormalBottom = 0;

  std::uint8_t* ScreenCopy = nullptr;  // the screen as the call found it
  platform::CursorState SavedCursor;
  platform::HeapMark CallMark, ListingMark;
};

// Set when the screen copy or a list entry could not be allocated.
bool& OutOfMemory();

// --- call (picker_call.cpp)
void OpenPicker(PickerState& s);
void ClosePicker(PickerState& s);
int ShortColumnCount();  // ShortColumns, kept to what fits on the screen

// --- paths and listing (directory_scan.cpp)
std::string AddBackslash(std::string_view t);
std::string DropBackslash(std::string_view t);
std::string ParentDir(std::string_view t);
// A path is only used whole: one cut to 80 characters names another place.
bool PathFits(std::string_view path);
void SplitMask(PickerState& s);
void ListDirectory(PickerState& s);
void Relist(PickerState& s);
void ReadEntries(PickerState& s, std::string_view pattern, std::uint8_t attrMask);
void AddEntry(PickerState& s, std::uint8_t passMask, const platform::SearchRec& rec);
FileEntry* EntryAt(const PickerState& s, int i);
FileEntry* NextShown(const PickerState& s, FileEntry* e);  // the entry after e in display order
std::string EntryName(const FileEntry& e);
std::string EntryText(const PickerState& s, const FileEntry& e);
std::string LongEntryText(const FileEntry& e);

// --- sorting (sorting.cpp)
bool OutOfOrder(const PickerState& s, const FileEntry& a, const FileEntry& b);
void SortEntries(PickerState& s);
void ResortAndShow(PickerState& s);
void ChangeOrder(PickerState& s, std::uint8_t order);
void ToggleDirection(PickerState& s);

// --- box and page model (list_layout.cpp)
void ComputeLayout(PickerState& s);
bool HasHeader(const PickerState& s);
void DrawBox(PickerState& s);
void DrawHeader(PickerState& s);
void DrawPathLine(PickerState& s);
void SetBottom(PickerState& s);
int LastPageTop(const PickerState& s);
void ScrollRowDown(PickerState& s);
void ScrollRowUp(PickerState& s);
void GoFirst(PickerState& s);
void GoLast(PickerState& s);

// --- entries on the screen (list_drawing.cpp)
int EntryRow(const PickerState& s, int i);
int EntryColumn(const PickerState& s, int i);
void DrawEntry(const PickerState& s, int i);
void DrawCurrent(const PickerState& s, int i);
void RedrawList(PickerState& s);
void MoveTo(PickerState& s, int n);
void ToggleLongShort(PickerState& s);
void ToggleZoom(PickerState& s);

// --- browse loop (browse_loop.cpp)
void Browse(PickerState& s);
// k from 128 up is an extended key or the mouse (Browse keeps typed national
// characters away from it); true: the picker ends.
bool HandleKey(PickerState& s, platform::KeyCode k);
bool OpenOrChoose(PickerState& s);

// --- pop-ups (help_panel.cpp, directory_change.cpp, typed_names.cpp)
int PopupLeft(const PickerState& s);
void ShowHelp(PickerState& s);
std::string HelpTitle(const PickerState& s);
void ChangeDirectory(PickerState& s);
void RefusalBeep();                               // a place or name the picker cannot take
std::string AskName(PickerState& s, char first);  // first == 0: no first character
bool TypeName(PickerState& s, char first);        // true: a name was chosen
int AskNameWhenEmpty(PickerState& s);             // 0 chosen, 1 go on, 99 nothing entered

// The whole screen saved for the life of a pop-up, from the heap; opened()
// is false when the heap could not hold it, and the pop-up then stays shut.
class PopupScreen {
 public:
  PopupScreen();
  ~PopupScreen();
  PopupScreen(const PopupScreen&) = delete;
  PopupScreen& operator=(const PopupScreen&) = delete;
  bool opened() const { return block_ != nullptr; }
  void Close();

 private:
  std::uint8_t* block_ = nullptr;
};

}  // namespace picker
