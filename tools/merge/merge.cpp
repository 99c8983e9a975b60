#include "tools/merge/merge.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "printing/labels/label_bands.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "printing/labels/label_text.h"
#include "printing/labels/template_folders.h"
#include "printing/library/picture_library.h"
#include "printing/pages/page_output.h"
#include "printing/stream/job_file.h"
#include "printing/text/cp437_text.h"
#include "printing/text/shown_text.h"
#include "tools/merge/address_input.h"
#include "tools/merge/diagnostics.h"
#include "tools/merge/job_target.h"
#include "tools/merge/options.h"
#include "tools/merge/progress.h"
#include "tools/merge/spool.h"

namespace merge {

namespace {

// To a printer each label is handed on in one write of its own, as tessivo
// sends it, so that after a failure the labels sent are known exactly. A
// regular file takes the labels in large writes: nothing waits on it.
constexpr std::size_t FileBatch = 256 * 1024;

std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int UsageError(std::ostream& err, const std::string& message) {
  err << "tessivo-merge: " << message << "\n"
      << "Try 'tessivo-merge --help' for more information.\n";
  return exit_code::BadInput;
}

int WriteText(std::ostream& out, std::ostream& err, const char* text) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return exit_code::Printed;
  err << "tessivo-merge: cannot write to standard output"
      << (errno ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
  return 1;
}

std::string CurrentFolder() {
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string(".") : cwd.string();
}

struct Totals {
  std::uint64_t addresses = 0;
  std::uint64_t labels = 0;
};

// What the command line asks that no single option can check.
std::optional<std::string> CheckOptions(const Options& o) {
  if (o.files.empty()) return "no addresses given: name CSV or .ADD files, or - for standard input";
  if (o.library.empty()) return "no picture library given: --library NAME.SDR";
  if (std::count(o.files.begin(), o.files.end(), "-") > 1)
    return "standard input can be read only once";
  const int targets = !o.printer.empty() + !o.output.empty() + !o.preview.empty();
  if (targets > 1) return "--printer, --output and --preview each name the job's target; give one";
  if (!o.stock.empty() && o.preview.empty()) return "--stock is the label stock of --preview";
  if (o.textGiven && o.preview.empty()) return "--charset and --text are how --preview draws";
#if TESSIVO_MERGE_DRAWING
  if (!o.preview.empty() && !printing::FormatFor(o.preview))
    return "--preview draws a .pdf or a .png file, not '" + o.preview + "'";
#endif
  if (!o.templates.empty() && o.stock.empty()) return "--templates is where --stock is found";
  return std::nullopt;
}

// A picture that cannot be printed: why, or nothing when it can.
std::optional<std::string> PictureProblem(const printing::Library& lib, int number) {
  const std::string count = std::to_string(lib.pictures.size());
  if (number < 1 || static_cast<std::size_t>(number) > lib.pictures.size())
    return "picture " + std::to_string(number) + " is not in " + lib.indexPath.string() +
           ", which holds pictures 1 to " + count;
  const printing::Picture& p = lib.pictures[static_cast<std::size_t>(number - 1)];
  if (p.state == printing::PictureState::Missing || p.state == printing::PictureState::Short)
    return "picture " + std::to_string(number) + " has no whole record in " +
           lib.picturePath.string();
  return std::nullopt;
}

printing::PictureView RecordOf(const printing::Library& lib, int number) {
  return printing::PictureView(lib.pictures[static_cast<std::size_t>(number - 1)].record.data(),
                               printing::PictureRecordSize);
}

class Merge {
 public:
  // `stock`: the layout of --stock, when it is given.
  Merge(const Options& options, std::optional<printing::LabelLayout> stock, std::ostream& err,
        bool terminal)
      : o_(options), stock_(std::move(stock)), err_(err), terminal_(terminal), diag_(err) {}

  int Run() {
    std::string error;
    auto library = printing::ReadLibrary(o_.library, error);
    if (!library) {
      diag_.Error("", error);
      return exit_code::BadInput;
    }
    lib_ = std::move(*library);
    if (lib_.pictures.empty()) {
      diag_.Error(lib_.indexPath.string(), "the library holds no pictures");
      return exit_code::BadInput;
    }
    if (o_.picture != 0) {
      if (const auto problem = PictureProblem(lib_, o_.picture)) {
        diag_.Error("", *problem);
        return exit_code::BadInput;
      }
    }
    converter_ = printing::Cp437Converter::Open(o_.input.transliterate, error);
    if (!converter_) {
      diag_.Error("", error);
      return exit_code::BadInput;
    }
    if (!ReadAll()) return exit_code::BadInput;

    if (o_.dryRun) {
      if (o_.output.empty() && o_.preview.empty() &&
          !PrinterReady(o_.printer, CurrentFolder(), error)) {
        diag_.Error("", error);
        return exit_code::PrinterFailed;
      }
      Summary("dry run: ", "; nothing printed");
      return Result();
    }
    const int sent = Send();
    if (sent != exit_code::Printed) return sent;
    if (!o_.preview.empty()) {
      if (const int drawn = Draw(); drawn != exit_code::Printed) return drawn;
    }
    Summary("", "");
    return Result();
  }

 private:
  int Result() const {
    return diag_.warnings() ? exit_code::PrintedWithWarnings : exit_code::Printed;
  }

  // "N warnings (M not shown)", and the errors likewise where there are any.
  std::string Problems() const {
    std::string text;
    if (diag_.errors() > 0) {
      text += Counted(static_cast<std::uint64_t>(diag_.errors()), "error", "errors");
      if (diag_.errorsHidden() > 0)
        text += " (" + std::to_string(diag_.errorsHidden()) + " not shown)";
      text += ", ";
    }
    text += Counted(static_cast<std::uint64_t>(diag_.warnings()), "warning", "warnings");
    if (diag_.warningsHidden() > 0)
      text += " (" + std::to_string(diag_.warningsHidden()) + " not shown)";
    return text;
  }

  // What was read and not printed: rows and cards without a line to print,
  // and the addresses of a contact beside the one on its label.
  std::string NotPrinted() const {
    std::string text;
    if (input_.nothingToPrint > 0)
      text += ", " + Counted(input_.nothingToPrint, "contact", "contacts") +
              " with nothing to print skipped";
    if (input_.noAddress > 0)
      text += ", " + Counted(input_.noAddress, "vCard", "vCards") + " without an address skipped";
    if (input_.moreAddresses > 0)
      text += ", " +
              Counted(input_.moreAddresses, "other address of a contact",
                      "other addresses of contacts") +
              " not printed";
    return text;
  }

  void Summary(const std::string& before, const std::string& after) {
    if (o_.quiet) return;
    err_ << "tessivo-merge: " << before << Counted(totals_.addresses, "address", "addresses")
         << ", " << Counted(totals_.labels, "label", "labels") << NotPrinted() << ", " << Problems()
         << after << "\n";
  }

  // Every address checked and kept in the spool; false (with the reasons
  // told) when anything is wrong.
  bool ReadAll() {
    InputSettings settings = o_.input;
    settings.pictures = static_cast<int>(lib_.pictures.size());
    const AddressSink sink = [this](const Address& a, const Place& where) { Take(a, where); };
    for (const std::string& file : o_.files)
      ReadAddresses(file, settings, *converter_, diag_, input_, sink);
    if (!spool_.ok()) diag_.Error("", "the checked addresses cannot be kept in a temporary file");
    if (diag_.errors() == 0 && totals_.addresses == 0)
      diag_.Error("", "the input holds no addresses (empty rows are skipped)" + NotPrinted());
    if (diag_.errors() == 0) return true;
    // The summary counts every message, also those not shown.
    err_ << "tessivo-merge: nothing printed: " << Problems() << "\n";
    return false;
  }

  void Take(const Address& a, const Place& where) {
    const int picture = a.picture ? a.picture : o_.picture;
    if (picture == 0) {
      diag_.Error(where,
                  "no picture for this address: give --picture N or fill its picture column");
      return;
    }
    // Each picture is told about once, however many rows use it.
    const auto [known, first] = pictureUsable_.try_emplace(picture, true);
    if (first) {
      if (const auto problem = PictureProblem(lib_, picture)) {
        diag_.Error(where, *problem);
        known->second = false;
      } else if (lib_.pictures[static_cast<std::size_t>(picture - 1)].state ==
                 printing::PictureState::Damaged) {
        diag_.Warning(lib_.picturePath.string(), "picture " + std::to_string(picture) +
                                                     " does not look like a picture; it is "
                                                     "printed as it stands");
      }
    }
    if (!known->second) return;
    const int count = a.count ? a.count : o_.count;
    spool_.Add({picture, count, a.name, a.street, a.city});
    ++totals_.addresses;
    totals_.labels += static_cast<std::uint64_t>(count);
  }

  // The bands of a picture are the same on every label that shows it.
  const printing::LabelBands& BandsOf(int picture) {
    auto [it, added] = bands_.try_emplace(picture);
    if (added) it->second = printing::EncodeBands(RecordOf(lib_, picture));
    return it->second;
  }

  std::unique_ptr<JobTarget> OpenTarget(std::string& error) {
    if (!o_.preview.empty()) return SpoolPreview(error);
    if (!o_.output.empty()) return OpenFileTarget(o_.output, error);
    return OpenPrinterTarget(o_.printer, CurrentFolder(), error);
  }

  // Whether the job goes to a regular file, which takes it in large writes.
  bool ToRegularFile() const {
    if (!o_.output.empty() || !o_.preview.empty()) return true;
    if (o_.printer.starts_with("|")) return false;
    const std::string path = o_.printer.empty() ? "LPT1.PRN" : o_.printer;
    struct stat st {};
    // A file that is not there yet is made a regular one.
    if (stat(path.c_str(), &st) != 0) return errno == ENOENT && !path.starts_with("/dev/");
    return S_ISREG(st.st_mode);
  }

  int Send() {
    std::string error;
    if (!spool_.Rewind()) {
      diag_.Error("", "the checked addresses cannot be read back; nothing printed");
      return exit_code::BadInput;
    }
    const std::unique_ptr<JobTarget> target = OpenTarget(error);
    if (!target) {
      diag_.Error("", error + "; nothing printed");
      return exit_code::PrinterFailed;
    }
    Progress progress(err_, terminal_ && !o_.quiet, totals_.labels);
    // sent: labels the target has taken; batched: labels waiting in `batch`.
    std::uint64_t sent = 0, batched = 0, bytes = 0;
    const bool batching = ToRegularFile();
    std::string batch;
    if (batching) batch.reserve(FileBatch + 4096);
    const auto flush = [&] {
      if (batch.empty()) return true;
      if (!target->Write(batch)) return false;
      bytes += batch.size();
      sent += batched;
      batched = 0;
      batch.clear();
      return true;
    };
    // A piece, and the labels it completes.
    const auto send = [&](std::string_view piece, std::uint64_t labels) {
      if (batching) {
        batch += piece;
        batched += labels;
        return batch.size() < FileBatch || flush();
      }
      if (!target->Write(piece)) return false;
      bytes += piece.size();
      sent += labels;
      return true;
    };
    bool ok = send(printing::LineSpacingLabel, 0);
    SpooledAddress a;
    std::uint64_t made = 0;
    std::string label;  // one buffer for every label
    while (ok && spool_.Next(a)) {
      label.clear();
      printing::AppendLabel(BandsOf(a.picture), printing::LabelTextLines(a.name, a.street, a.city),
                            label);
      for (int n = 0; ok && n < a.count; ++n) {
        ok = send(label, 1);
        if (ok) progress.Update(++made);
      }
    }
    // The printer's line spacing is set back whatever was sent before.
    if (ok) ok = send(printing::LineSpacingNormal, 0) && flush();
    const bool finished = target->Finish();
    progress.Finish();
    if (!ok) {
      diag_.Error("", (target->Interrupted() ? "interrupted: " : "printer error: ") +
                          std::to_string(sent) + " of " +
                          Counted(totals_.labels, "label", "labels") + " were sent (" +
                          Counted(bytes, "byte", "bytes") + ")");
      err_ << target->FailureReport();
      return exit_code::PrinterFailed;
    }
    if (!finished) {
      const std::string all =
          totals_.labels == 1 ? "the 1 label was sent"
                              : "all " + Counted(totals_.labels, "label", "labels") + " were sent";
      diag_.Error("", "printer error: " + all + ", but the printer did not finish the job");
      err_ << target->FailureReport();
      return exit_code::PrinterFailed;
    }
    return exit_code::Printed;
  }

#if TESSIVO_MERGE_DRAWING
  // The job of --preview, kept in a temporary file as it is made, to be
  // drawn from there a page at a time: a list of any length costs the same
  // memory.
  class PreviewSpool final : public JobTarget {
   public:
    explicit PreviewSpool(printing::FileJob& job) : job_(job) {}
    bool Write(std::string_view bytes) override { return job_.Append(bytes); }
    bool Finish() override { return job_.Rewind(); }

   private:
    printing::FileJob& job_;
  };

  std::unique_ptr<JobTarget> SpoolPreview(std::string& error) {
    drawn_ = printing::FileJob::Create(error);
    if (!drawn_) return nullptr;
    return std::make_unique<PreviewSpool>(*drawn_);
  }

  // The whole job as tessivo-preview draws a print file: on the printer's
  // continuous paper a page at a time, or cut into labels on a stock. A job
  // the drawing refuses, or one it has not the memory for, is bad input:
  // no printer is involved.
  int Draw() {
    const bool onPaper = !stock_;
    const printing::LabelLayout layout = onPaper ? printing::ContinuousPaper() : *stock_;
    printing::RenderOptions options;
    options.proof = onPaper;  // the continuous paper keeps the preview's look
    options.charset = o_.charset;
    options.text = o_.text;
    Progress progress(err_, terminal_ && !o_.quiet, totals_.labels, std::chrono::steady_clock::now,
                      "drawn");
    options.progress = [&](std::int64_t drawn, std::int64_t) {
      progress.Update(std::min<std::uint64_t>(static_cast<std::uint64_t>(drawn), totals_.labels));
    };
    std::string error;
    printing::RenderReport report;
    bool ok = false;
    try {
      ok = printing::RenderLabelsToFile(*drawn_, layout, *printing::FormatFor(o_.preview),
                                        o_.preview, error, options, &report);
    } catch (const std::bad_alloc&) {
      report.failure = printing::RenderFailure::NoMemory;
      error = "not enough memory to draw the job";
    }
    progress.Finish();
    if (ok) return exit_code::Printed;
    diag_.Error("", error + "; nothing drawn");
    return report.failure == printing::RenderFailure::Output ? exit_code::PrinterFailed
                                                             : exit_code::BadInput;
  }
#else
  // tessivo-merge hands a preview to tessivo-merge-preview before this.
  std::unique_ptr<JobTarget> SpoolPreview(std::string& error) {
    error = "--preview is drawn by tessivo-merge-preview";
    return nullptr;
  }
  int Draw() {
    diag_.Error("", "--preview is drawn by tessivo-merge-preview");
    return exit_code::BadInput;
  }
#endif

  const Options& o_;
  std::optional<printing::LabelLayout> stock_;
  std::ostream& err_;
  bool terminal_;
  Diagnostics diag_;
  printing::Library lib_;
  std::unique_ptr<printing::Cp437Converter> converter_;
  Spool spool_;
  Totals totals_;
  InputTotals input_;
  std::map<int, bool> pictureUsable_;
  std::map<int, printing::LabelBands> bands_;
#if TESSIVO_MERGE_DRAWING
  std::unique_ptr<printing::FileJob> drawn_;  // the job of --preview
#endif
};

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool terminal) {
  const CommandLine cl = ParseCommandLine(args);
  switch (cl.action) {
    case Action::Error:
      return UsageError(err, cl.error);
    case Action::Help:
      return WriteText(out, err, UsageText);
    case Action::Version:
      return WriteText(out, err, VersionText);
    case Action::Run:
      break;
  }
  if (const auto problem = CheckOptions(cl.options)) return UsageError(err, *problem);
  std::optional<printing::LabelLayout> stock;
#if TESSIVO_MERGE_DRAWING
  // Only the drawing program is given --stock (with --preview); the other
  // starts it first, and so never loads the template database's reader.
  if (!cl.options.stock.empty()) {
    printing::FoundStock found = printing::LookUpStock(cl.options.stock, cl.options.templates);
    if (!found.layout) {
      for (const std::string& w : found.warnings) err << "tessivo-merge: " << w << "\n";
      return UsageError(err, "--stock: there is no stock '" +
                                 printing::ShownText(cl.options.stock) + "'; the nearest are " +
                                 printing::JoinedNames(found.nearest) +
                                 " (tessivo-preview --list-stocks names them)");
    }
    stock = std::move(found.layout);
  }
#endif
  return Merge(cl.options, std::move(stock), err, terminal).Run();
}

}  // namespace merge
