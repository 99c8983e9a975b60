#include "cups_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace cups_test {

namespace fs = std::filesystem;

namespace {

// Where Debian's CUPS keeps its programs and data.
constexpr const char* DebianServerBin = "/usr/lib/cups";
constexpr const char* DebianDataDir = "/usr/share/cups";

// Whatever the umask: cupsd runs the filters as the user lp, who must pass
// through every folder to reach them and read what they read.
void MakeFolder(const fs::path& path) {
  fs::create_directories(path);
  fs::permissions(path, fs::perms(0755));
}

// A folder that mirrors `from` with links, except the entries named in
// `real`, which become folders of links of their own.
void MirrorWithLinks(const fs::path& from, const fs::path& to,
                     const std::vector<std::string>& real) {
  MakeFolder(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename();
    if (std::find(real.begin(), real.end(), name) != real.end()) {
      MirrorWithLinks(entry.path(), to / name, {});
    } else {
      fs::create_symlink(entry.path(), to / name);
    }
  }
}

// cupsd runs filters as the user lp and refuses programs and folders that
// others may write, so every folder on the way is root's and 0755, and every
// file we add is a copy owned by us.
// A file of the same name already in the machine's CUPS (an installed
// Tessivo) is only a link here: it is removed, never written through.
void CopyFile(const fs::path& from, const fs::path& to, fs::perms mode) {
  fs::remove(to);
  fs::copy_file(from, to);
  fs::permissions(to, mode);
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  fs::permissions(path, fs::perms(0644));
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// cupsd runs the filters as the user lp, who must reach them: the folder
// goes under $TMPDIR only when every folder on its way lets everyone pass
// (a TMPDIR in root's home does not), and under /tmp otherwise.
std::string ServerBase() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp == nullptr || *tmp == '\0') return "/tmp";
  std::error_code ec;
  fs::path path = fs::canonical(tmp, ec);
  if (ec) return "/tmp";
  while (true) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return "/tmp";
    if (path == path.root_path()) return tmp;
    path = path.parent_path();
  }
}

}  // namespace

ptyharness::CapturedRun RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
  return ptyharness::RunWithoutTerminal(argv, timeoutMs);
}

std::string CapturePpd(const std::string& defaultPageSize) {
  struct Size {
    const char* name;
    const char* text;
    int width, height;  // points
  } const sizes[] = {
      {"Letter", "Letter", 612, 792},        {"A4", "A4", 595, 842},
      {"w81h252", "30252 Address", 81, 252}, {"w72h153", "30336 Multi-Purpose", 72, 153},
      {"w288h432", "4 x 6 in", 288, 432},
  };
  std::ostringstream ppd;
  ppd << "*PPD-Adobe: \"4.3\"\n"
         "*FormatVersion: \"4.3\"\n"
         "*FileVersion: \"1.0\"\n"
         "*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n"
         "*PCFileName: \"TESSCAP.PPD\"\n"
         "*Manufacturer: \"Tessivo\"\n"
         "*Product: \"(PDF capture)\"\n"
         "*ModelName: \"Tessivo PDF capture\"\n"
         "*ShortNickName: \"Tessivo PDF capture\"\n"
         "*NickName: \"Tessivo PDF capture\"\n"
         "*PSVersion: \"(3010.000) 0\"\n"
         "*LanguageLevel: \"3\"\n"
         "*ColorDevice: False\n"
         "*DefaultColorSpace: Gray\n"
         "*FileSystem: False\n"
         "*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n"
         "*TTRasterizer: Type42\n"
         // The queue takes the filter's PDF as it is: nothing between the
         // filter and the device, so the test sees exactly what it wrote.
         "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n";
  for (const char* keyword : {"PageSize", "PageRegion"}) {
    ppd << "*OpenUI *" << keyword << ": PickOne\n"
        << "*OrderDependency: 10 AnySetup *" << keyword << "\n"
        << "*Default" << keyword << ": " << defaultPageSize << "\n";
    for (const Size& s : sizes) {
      ppd << "*" << keyword << " " << s.name << "/" << s.text << ": \"<</PageSize[" << s.width
          << " " << s.height << "]/ImagingBBox null>>setpagedevice\"\n";
    }
    ppd << "*CloseUI: *" << keyword << "\n";
  }
  ppd << "*DefaultImageableArea: " << defaultPageSize << "\n";
  for (const Size& s : sizes)
    ppd << "*ImageableArea " << s.name << "/" << s.text << ": \"0 0 " << s.width << " " << s.height
        << "\"\n";
  ppd << "*DefaultPaperDimension: " << defaultPageSize << "\n";
  for (const Size& s : sizes)
    ppd << "*PaperDimension " << s.name << "/" << s.text << ": \"" << s.width << " " << s.height
        << "\"\n";
  return ppd.str();
}

CupsServer::CupsServer() : dir_(ServerBase()) {
  const fs::path root = dir_.path();
  fs::permissions(root, fs::perms(0755));
  for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log", "out"})
    MakeFolder(root / sub);
  // The filters (as the user lp) keep their temporary files here, as in
  // /tmp: everyone writes, only the owner removes.
  fs::permissions(root / "tmp", fs::perms(01777));

  // Debian's filters and backends, and beside them the staged filter.
  MirrorWithLinks(DebianServerBin, root / "serverbin", {"filter"});
  CopyFile(STAGED_FILTER, root / "serverbin/filter/tessivotopdf", fs::perms(0755));
  MirrorWithLinks(DebianDataDir, root / "data", {"mime"});
  for (const char* file : {"tessivo.types", "tessivo.convs"})
    CopyFile(fs::path(STAGED_MIME_DIR) / file, root / "data/mime" / file, fs::perms(0644));

  const std::string r = root.string();
  socket_ = r + "/cups.sock";
  WriteText(root / "conf/cups-files.conf",
            "ServerRoot " + r +
                "/conf\n"
                "ServerBin " +
                r +
                "/serverbin\n"
                "DataDir " +
                r +
                "/data\n"
                "DocumentRoot " +
                r +
                "/data/doc-root\n"
                "RequestRoot " +
                r +
                "/spool\n"
                "CacheDir " +
                r +
                "/cache\n"
                "StateDir " +
                r +
                "/state\n"
                "TempDir " +
                r +
                "/tmp\n"
                "ErrorLog " +
                r +
                "/log/error_log\n"
                "AccessLog " +
                r +
                "/log/access_log\n"
                "PageLog " +
                r +
                "/log/page_log\n"
                // Queues whose device is a file are how the tests see the output.
                "FileDevice Yes\n"
                "SystemGroup root\n");
  // Only the socket, no network, no browsing; everyone may do everything,
  // since only this test can reach the socket.
  WriteText(root / "conf/cupsd.conf",
            "Listen " + socket_ +
                "\n"
                "Browsing No\n"
                "BrowseLocalProtocols none\n"
                "WebInterface No\n"
                "LogLevel debug\n"
                // The whole log, unrotated: a test reads what a job's filters said.
                "MaxLogSize 0\n"
                "ErrorPolicy abort-job\n"
                "DefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
                "  </Limit>\n</Policy>\n");
}

bool CupsServer::Start(std::string& error) {
  const std::string conf = dir_ / "conf/cupsd.conf";
  const std::string files = FilesConf();
  const ptyharness::CapturedRun check = RunProgram({CUPSD_PROGRAM, "-t", "-c", conf, "-s", files});
  if (!check.status || check.status->code != 0) {
    error = "cupsd -t refused the configuration:\n" + check.out + check.err;
    return false;
  }

  // Every client program the tests start, and libcups in this process,
  // talk to this scheduler only.
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  cupsSetServer(socket_.c_str());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = dir_ / "log/cupsd.out";
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> args = {CUPSD_PROGRAM, "-f", "-c", conf, "-s", files};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, CUPSD_PROGRAM, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    error = "cannot start " + std::string(CUPSD_PROGRAM);
    return false;
  }

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    const ptyharness::CapturedRun status = RunProgram({LPSTAT_PROGRAM, "-r"}, 5000);
    if (status.status && status.status->code == 0 &&
        status.out.find("scheduler is running") != std::string::npos)
      return true;
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      error = "cupsd ended at start:\n" + ReadText(log) + ErrorLog();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  error = "cupsd did not answer on " + socket_ + ":\n" + ErrorLog();
  return false;
}

CupsServer::~CupsServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool CupsServer::AddQueue(const std::string& name, const std::string& defaultPageSize,
                          std::string& error) {
  const fs::path ppd = dir_ / ("conf/" + name + "-driver.ppd");
  WriteText(ppd, CapturePpd(defaultPageSize));
  const ptyharness::CapturedRun added = RunProgram(
      {LPADMIN_PROGRAM, "-p", name, "-E", "-v", "file://" + Output(name), "-P", ppd.string()});
  if (!added.status || added.status->code != 0) {
    error = "lpadmin: " + added.out + added.err;
    return false;
  }
  return true;
}

bool CupsServer::AddDriverQueue(const std::string& name, const std::string& model,
                                std::string& error) {
  const ptyharness::CapturedRun added =
      RunProgram({LPADMIN_PROGRAM, "-p", name, "-E", "-v", "file://" + Output(name), "-m", model});
  if (!added.status || added.status->code != 0) {
    error = "lpadmin -m " + model + ": " + added.out + added.err;
    return false;
  }
  return true;
}

bool CupsServer::WaitUntilIdle(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    // A job that is held or stopped (a filter that could not start, say)
    // waits for someone: the test sees its state at once.
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs(&jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    int going = 0;
    for (int i = 0; i < count; ++i)
      if (jobs[i].state == IPP_JSTATE_PENDING || jobs[i].state == IPP_JSTATE_PROCESSING) ++going;
    cupsFreeJobs(count, jobs);
    if (going == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::optional<int> CupsServer::LastJobState(const std::string& queue) const {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs(&jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::optional<int> state;
  int newest = 0;
  for (int i = 0; i < count; ++i) {
    if (jobs[i].id > newest) {
      newest = jobs[i].id;
      state = static_cast<int>(jobs[i].state);
    }
  }
  cupsFreeJobs(count, jobs);
  return state;
}

std::vector<std::string> CupsServer::PrinterAttribute(const std::string& queue,
                                                      const std::string& name) const {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", queue.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  const char* const names[] = {name.c_str()};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                names);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::vector<std::string> values;
  if (ipp_attribute_t* attr = ippFindAttribute(response, name.c_str(), IPP_TAG_ZERO)) {
    for (int i = 0; i < ippGetCount(attr); ++i) {
      const ipp_tag_t tag = ippGetValueTag(attr);
      if (tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM || tag == IPP_TAG_BOOLEAN)
        values.push_back(std::to_string(tag == IPP_TAG_BOOLEAN ? ippGetBoolean(attr, i)
                                                               : ippGetInteger(attr, i)));
      else if (const char* text = ippGetString(attr, i, nullptr))
        values.emplace_back(text);
    }
  }
  ippDelete(response);
  return values;
}

std::string CupsServer::ErrorLog() const {
  // The lines a failure needs, not the scheduler's chatter about clients.
  std::istringstream log(ReadText(dir_ / "log/error_log"));
  std::string line, kept;
  while (std::getline(log, line))
    if (line.find("[Job ") != std::string::npos || line.starts_with("E ")) kept += line + "\n";
  return kept;
}

}  // namespace cups_test
