#include "tools/cups_filter/page_size_names.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <charconv>
#include <cmath>
#include <string>

// A filter reads its queue's PPD with the PPD API: CUPS marks it deprecated
// for clients (which should ask the printer), not for the filters of a PPD
// queue, which is the PPD's own job.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace cups_filter {

namespace {

constexpr double PointsPerInch = 72;
constexpr double HundredthsOfMmPerInch = 2540;
// Wider than any roll or sheet a CUPS queue feeds (A0 is 46.8 in long).
constexpr double LargestSideInches = 200;
// How near a size must be to a PPD's to be that size, as CUPS matches them.
constexpr double MatchInches = 1.76 / 25.4;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (Lower(text[text.size() - tail.size() + i]) != Lower(tail[i])) return false;
  return true;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<printing::PageSize> Checked(double widthInches, double heightInches) {
  const auto usable = [](double side) { return side > 0 && side <= LargestSideInches; };
  if (!usable(widthInches) || !usable(heightInches)) return std::nullopt;
  return printing::PageSize{widthInches, heightInches};
}

std::optional<printing::PageSize> FromPwg(const pwg_media_t* media) {
  if (media == nullptr) return std::nullopt;
  return Checked(media->width / HundredthsOfMmPerInch, media->length / HundredthsOfMmPerInch);
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// wNNNhNNN in points, which libcups itself reads only from a PPD that has
// the size; a ".N" after it tells two labels of one size apart.
std::optional<printing::PageSize> PointsName(std::string_view name) {
  if (name.size() < 4 || name[0] != 'w') return std::nullopt;
  if (const std::size_t dot = name.find('.'); dot != std::string_view::npos) {
    const std::string_view suffix = name.substr(dot + 1);
    const std::size_t h = name.find('h');
    if (h != std::string_view::npos && h < dot && !suffix.empty() &&
        suffix.find_first_not_of("0123456789") == std::string_view::npos)
      name = name.substr(0, dot);
  }
  const std::size_t h = name.find('h', 1);
  if (h == std::string_view::npos) return std::nullopt;
  const auto w = Number(name.substr(1, h - 1));
  const auto l = Number(name.substr(h + 1));
  if (!w || !l) return std::nullopt;
  return Checked(*w / PointsPerInch, *l / PointsPerInch);
}

}  // namespace

std::optional<printing::PageSize> PageSizeForName(std::string_view name) {
  name = Trimmed(name);
  if (EndsWithIgnoringCase(name, ".Fullbleed")) name.remove_suffix(10);
  // libcups takes C strings of modest length; no media name is longer.
  if (name.empty() || name.size() > 127) return std::nullopt;
  if (auto size = PointsName(name)) return size;
  std::string text(name);
  if (auto size = FromPwg(pwgMediaForPWG(text.c_str()))) return size;
  if (text.size() > 7 && EndsWithIgnoringCase(text.substr(0, 7), "custom.")) text[0] = 'C';
  if (auto size = FromPwg(pwgMediaForPPD(text.c_str()))) return size;
  if (auto size = FromPwg(pwgMediaForLegacy(text.c_str()))) return size;
  // PPD names as people type them: "a4", "letter".
  for (char& c : text) c = Lower(c);
  text[0] = static_cast<char>(text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : text[0]);
  return FromPwg(pwgMediaForPPD(text.c_str()));
}

struct QueuePpd::File {
  ppd_file_t* ppd;
};

QueuePpd::QueuePpd(File* file) : file_(file) {}

QueuePpd::~QueuePpd() {
  ppdClose(file_->ppd);
  delete file_;
}

std::unique_ptr<QueuePpd> QueuePpd::Open(const std::string& path, std::string& error) {
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  if (ppd == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    error = "cannot read the PPD file " + path + " (" + ppdErrorString(status) +
            (line > 0 ? ", line " + std::to_string(line) : std::string()) + ")";
    return nullptr;
  }
  ppdMarkDefaults(ppd);
  return std::unique_ptr<QueuePpd>(new QueuePpd(new File{ppd}));
}

namespace {

std::optional<MediaSize> FromPpd(const ppd_size_t* size, std::string name) {
  if (size == nullptr) return std::nullopt;
  const auto page = Checked(size->width / PointsPerInch, size->length / PointsPerInch);
  if (!page) return std::nullopt;
  return MediaSize{*page, std::move(name)};
}

}  // namespace

std::optional<MediaSize> QueuePpd::Size(std::string_view name) const {
  name = Trimmed(name);
  if (name.empty() || name.size() > 127) return std::nullopt;
  const std::string text(name);
  ppd_size_t* size = nullptr;
  if (EndsWithIgnoringCase(text.substr(0, std::min<std::size_t>(7, text.size())), "custom.")) {
    if (file_->ppd->variable_sizes)
      size = ppdPageSize(file_->ppd, ("Custom" + text.substr(6)).c_str());
  } else {
    size = ppdPageSize(file_->ppd, text.c_str());
  }
  return FromPpd(size, text);
}

std::optional<MediaSize> QueuePpd::Default() const {
  const ppd_size_t* size = ppdPageSize(file_->ppd, nullptr);
  if (size == nullptr) return std::nullopt;
  return FromPpd(size, size->name);
}

std::optional<MediaSize> QueuePpd::Matching(printing::PageSize page) const {
  const ppd_file_t* ppd = file_->ppd;
  for (int i = 0; i < ppd->num_sizes; ++i) {
    const ppd_size_t& s = ppd->sizes[i];
    if (std::string_view(s.name) == "Custom") continue;
    if (std::abs(s.width / PointsPerInch - page.widthInches) <= MatchInches &&
        std::abs(s.length / PointsPerInch - page.heightInches) <= MatchInches)
      return FromPpd(&s, s.name);
  }
  return std::nullopt;
}

bool QueuePpd::ManualCopies() const { return file_->ppd->manual_copies != 0; }

bool QueuePpd::UsesFilter(std::string_view name) const {
  // "source/type cost program", the program last; cupsFilter2 has one more type.
  const auto names = [&](std::string_view line) {
    line = Trimmed(line);
    const std::size_t blank = line.find_last_of(" \t");
    const std::string_view program =
        blank == std::string_view::npos ? line : line.substr(blank + 1);
    return program == name || program.ends_with("/" + std::string(name));
  };
  ppd_file_t* ppd = file_->ppd;
  for (int i = 0; i < ppd->num_filters; ++i)
    if (names(ppd->filters[i])) return true;
  for (ppd_attr_t* a = ppdFindAttr(ppd, "cupsFilter2", nullptr); a;
       a = ppdFindNextAttr(ppd, "cupsFilter2", nullptr))
    if (a->value && names(a->value)) return true;
  return false;
}

}  // namespace cups_filter
