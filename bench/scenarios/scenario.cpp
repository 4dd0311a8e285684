// The scenario runner.
#include <cctype>
#include <cmath>
#include "scenario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#ifndef VORNA_BENCH_DIR_DEFAULT
#define VORNA_BENCH_DIR_DEFAULT ""
#endif

namespace fs = std::filesystem;

namespace bench {

namespace {

// Outputs of an earlier run in the bench directory (make run works there) that a
// scenario must not inherit: logs, printer output, reports and, below, parameter files.
// (The CMake names are build files an older build layout left there.)
const std::set<std::string> kNotSeeded = {
    "bench.log",  "printer.out",         "last.png",           "snapshots", "REPORT",
    "CMakeFiles", "cmake_install.cmake", "CTestTestfile.cmake"};

// Exact names are tried first, then the extension in lower case, so "RELAY.CRC" is caught like
// "relay.crc". run_scenario asks this for the top-level entries of the bench directory; what lies
// inside a copied directory is not tested.
bool left_by_a_run(const std::string& name) {
  if (kNotSeeded.count(name)) return true;
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot);
  // tolower is undefined for negative values, which a plain char above 7Fh may be, hence the cast.
  for (auto& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".crc" || ext == ".png";
}

// A file that cannot be opened gives the same "" as an empty one, so a caller that must tell them
// apart has to check first, as same_png_bytes does.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return "";
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool spill(const fs::path& p, const std::string& text) {
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  // Programs are linked in from the bench directory: writing through such a link
  // would overwrite the real program, so the link goes first.
  if (fs::is_symlink(fs::symlink_status(p, ec))) fs::remove(p, ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
  return bool(f);
}

// status follows links, so a link to a program counts as the program. Directories usually carry
// the execute bit too and are kept out by the regular-file test.
bool executable(const fs::path& p) {
  std::error_code ec;
  auto st = fs::status(p, ec);
  return !ec && fs::is_regular_file(st) &&
         (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Both the list of seeded files and the list after the run come from here, so a file unchanged in
// name gives the same string in both and new_files can compare them. An iteration error ends the
// walk and keeps what was found.
void list_files(const fs::path& dir, std::vector<std::string>& out) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) || it->is_symlink(ec))
      out.push_back(fs::relative(it->path(), dir, ec).generic_string());
  }
  std::sort(out.begin(), out.end());
}

// Judged on the text alone, component by component: "a/../b" is refused, while "a..b" is an
// ordinary name. Links are not resolved.
bool safe_relative(const std::string& rel) {
  fs::path p(rel);
  if (rel.empty() || p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}   // namespace

fs::path bench_dir() {
  const char* e = std::getenv("VORNA_BENCH_DIR");
  return fs::path(e && *e ? e : VORNA_BENCH_DIR_DEFAULT);
}

// "12.5 [qa-ws] relay trip A" becomes ms 12.5, program "qa-ws", source "relay" and text "trip A".
// Index a is moved along as the space before the next field.
std::vector<BenchLogLine> parse_bench_log(const std::string& text) {
  std::vector<BenchLogLine> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    BenchLogLine l;
    size_t a = line.find(' ');
    char* end = nullptr;
    std::string ms = line.substr(0, a);
    l.ms = std::strtod(ms.c_str(), &end);
    // strtod leaves end at the start when it found no number. Such a line gets ms -1 and no
    // source, so log_of with a source name passes over it.
    if (end == ms.c_str()) {   // not a time: keep the line as text
      l.ms = -1;
      l.text = line;
      out.push_back(l);
      continue;
    }
    if (a != std::string::npos && line.compare(a + 1, 1, "[") == 0) {
      size_t close = line.find("] ", a + 1);
      if (close != std::string::npos) {
        // In "12.5 [qa-ws] relay" a is 4 and close is 11, so the name has 11 - 4 - 2 = 5
        // characters. Then a becomes 12, the space before the source.
        l.program = line.substr(a + 2, close - a - 2);
        a = close + 1;
      }
    }
    if (a != std::string::npos) {
      size_t b = line.find(' ', a + 1);
      l.source = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      if (b != std::string::npos) l.text = line.substr(b + 1);
    }
    out.push_back(l);
  }
  return out;
}

// Full scale is 81 V or 30 A at 32767 steps, with zero at 8000h. 15 A gives 16383.5, rounded to
// 16384, so the word is C000h. Nothing is clamped: a value beyond full scale wraps round in the 16
// bits.
uint16_t frame_word(int channel, double value) {
  const double fs = (channel >= 3 && channel <= 5) ? 30.0 : 81.0;
  return uint16_t(std::lround(value * 32767.0 / fs) + 0x8000);
}

std::string bench_faults(const std::vector<BenchLogLine>& log) {
  std::string out;
  // The key includes its trailing space, so the number starts right behind it and atoll stops at
  // the next non-digit. A missing key counts as zero.
  auto count_after = [](const std::string& text, const std::string& key) -> long long {
    size_t at = text.find(key);
    if (at == std::string::npos) return 0;
    return std::atoll(text.c_str() + at + key.size());
  };
  for (const auto& l : log) {
    bool bad = false;
    // The test set's summary is listed just when its count is not zero: "frames 500 malformed 0
    // latches 2" passes, "frames 500 malformed 3 latches 2" is a fault. The event lines are faults
    // by their wording alone.
    if (l.source == "testset")
      bad = l.text.rfind("malformed frame", 0) == 0 ||
            (l.text.rfind("frames ", 0) == 0 && count_after(l.text, " malformed ") != 0);
    else if (l.source == "pic")
      bad = l.text.find("lost tick") != std::string::npos;
    else if (l.source == "layer")
      bad = l.text.rfind("exit ", 0) == 0 && count_after(l.text, " lost ") != 0;
    if (bad) out += l.source + " " + l.text + "\n";
  }
  return out;
}

std::vector<FrameLogLine> parse_frame_log(const std::string& text) {
  std::vector<FrameLogLine> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    FrameLogLine l;
    l.text = line;
    if (line[0] == '#') {
      out.push_back(l);
      continue;
    }
    std::istringstream w(line);
    std::string ms, kind;
    w >> ms >> kind;
    auto dot = ms.find('.');
    // The digits after the point are taken as whole nanoseconds, which relies on six of them being
    // written: "12.000345" is 12 * 1000000 + 345 = 12000345 ns, but "12.5" would add 5 ns. A time
    // that does not start with a number makes stoull throw.
    l.ns = std::stoull(ms.substr(0, dot)) * 1000000ull +
           (dot == std::string::npos ? 0 : std::stoull(ms.substr(dot + 1)));
    // Reads on from where w stands, so the next word must be "latch" when this is called. strtol
    // stops at the h behind the hex digits.
    auto contacts = [&] {
      std::string word, hex, bits;
      w >> word >> hex >> word >> bits;   // latch <hh>h contacts ABCRabcr=<bits>
      l.latch = int(std::strtol(hex.c_str(), nullptr, 16));
      // Without an '=' find gives npos, and npos + 1 is 0, so the whole word is kept.
      bits = bits.substr(bits.find('=') + 1);
      for (size_t i = 0; i < 8 && i < bits.size(); ++i) l.contacts[i] = bits[i] == '1';
    };
    if (kind == "frame") {
      l.kind = FrameLogLine::Kind::frame;
      // The words are worked out again from the printed values, so they are as exact as the log's
      // decimals allow.
      for (int ch = 0; ch < 8; ++ch) {
        w >> l.values[size_t(ch)];
        l.words[size_t(ch)] = frame_word(ch, l.values[size_t(ch)]);
      }
      contacts();
    } else if (kind == "latch") {
      l.kind = FrameLogLine::Kind::latch;
      // Here "latch" has already been read as the kind, but contacts() expects it as its first
      // word. Rewinding and reading the time again puts the stream in front of it.
      w.seekg(0);
      w >> ms;
      contacts();
    } else {
      l.kind = FrameLogLine::Kind::malformed;
    }
    out.push_back(l);
  }
  return out;
}

std::vector<FrameLogLine> ScenarioResult::frame_log(const std::string& file) const {
  return parse_frame_log(read_file(file));
}

std::vector<FrameLogLine> ScenarioResult::frames(const std::string& file) const {
  std::vector<FrameLogLine> out;
  // The loop keeps the temporary vector alive until it ends, so its lines can be moved out instead
  // of copied.
  for (auto& l : frame_log(file))
    if (l.kind == FrameLogLine::Kind::frame) out.push_back(std::move(l));
  return out;
}

// The in-class defaults are set first, so root_ is empty and the assignment has no directory to
// remove.
ScenarioResult::ScenarioResult(ScenarioResult&& o) noexcept { *this = std::move(o); }

ScenarioResult& ScenarioResult::operator=(ScenarioResult&& o) noexcept {
  if (this == &o) return *this;
  remove_dir();   // the directory this result had is given up with it
  exit_code = o.exit_code;
  timed_out = o.timed_out;
  out = std::move(o.out);
  err = std::move(o.err);
  dir = std::move(o.dir);
  snapshot_dir = std::move(o.snapshot_dir);
  snapshots = std::move(o.snapshots);
  log = std::move(o.log);
  log_text = std::move(o.log_text);
  root_ = std::move(o.root_);
  keep_ = o.keep_;
  seeded_ = std::move(o.seeded_);
  // A moved-from path has an unspecified value. Without the clear, the destructor of the old
  // object could delete the directory the new one now owns.
  o.root_.clear();
  return *this;
}

// A non-empty root_ means that this result owns the directory. Clearing it at the end makes a
// second call do nothing.
void ScenarioResult::remove_dir() {
  if (root_.empty()) return;
  if (keep_) {
    std::fprintf(stderr, "scenario kept in %s\n", root_.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  root_.clear();
}

ScenarioResult::~ScenarioResult() { remove_dir(); }

bool ScenarioResult::has_file(const std::string& rel) const {
  std::error_code ec;
  return safe_relative(rel) && fs::exists(dir / rel, ec);
}

std::string ScenarioResult::read_file(const std::string& rel) const {
  return safe_relative(rel) ? slurp(dir / rel) : "";
}

std::vector<std::string> ScenarioResult::files() const {
  std::vector<std::string> out;
  list_files(dir, out);
  return out;
}

// New means new by name: a seeded file that the program has overwritten is not listed.
std::vector<std::string> ScenarioResult::new_files() const {
  std::vector<std::string> all = files(), out;
  std::set<std::string> before(seeded_.begin(), seeded_.end());
  for (auto& f : all)
    if (!before.count(f)) out.push_back(f);
  return out;
}

std::vector<BenchLogLine> ScenarioResult::log_of(const std::string& source) const {
  std::vector<BenchLogLine> out;
  for (const auto& l : log)
    if (l.source == source) out.push_back(l);
  return out;
}

// An empty source matches any line, those without a time included.
bool ScenarioResult::log_contains(const std::string& source, const std::string& text) const {
  for (const auto& l : log)
    if ((source.empty() || l.source == source) && l.text.find(text) != std::string::npos)
      return true;
  return false;
}

// Prepares the directory, forks the program, polls it until it ends or times out, then collects
// its files. Failures found before the fork, or in fork itself, return early with exit_code -1 and
// a message in err; a failure in the child before or at exec shows as exit code 127.
ScenarioResult run_scenario(const std::string& program, const std::string& script_text,
                            const std::string& relay_text,
                            const std::vector<std::string>& extra_args,
                            const std::map<std::string, std::string>& files_to_seed,
                            const ScenarioOptions& options) {
  ScenarioResult r;
  const char* keep = std::getenv("VORNA_KEEP_SCENARIOS");
  // An empty value or "0" counts as not set.
  r.keep_ = options.keep_dir || (keep && *keep && std::strcmp(keep, "0") != 0);

  // Fresh directory: root/work is the program's working directory; its stdout and
  // stderr go beside it, so they are not among the files it wrote.
  std::string tmpl = (fs::temp_directory_path() / "vorna-scenario-XXXXXX").string();
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer with its
  // own terminator.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    r.err = std::string("scenario: cannot create a temporary directory: ") + std::strerror(errno);
    return r;
  }
  // From here on the result owns the directory, so the early returns below clean up through its
  // destructor.
  r.root_ = buf.data();
  r.dir = r.root_ / "work";
  r.snapshot_dir = r.dir / "snapshots";
  std::error_code ec;
  fs::create_directories(r.snapshot_dir, ec);

  fs::path src = bench_dir();
  if (src.empty() || !fs::is_directory(src, ec)) {
    r.err = "scenario: no bench directory (set VORNA_BENCH_DIR): " + src.string();
    return r;
  }
  for (const auto& e : fs::directory_iterator(src, ec)) {
    std::string name = e.path().filename().string();
    if (left_by_a_run(name)) continue;
    fs::path to = r.dir / name;
    std::error_code e2;
    // The link target is made absolute because a relative one would be looked up from the link's
    // own directory.
    if (executable(e.path()))
      fs::create_symlink(fs::absolute(e.path()), to, e2);
    else if (e.is_directory(e2))
      fs::copy(e.path(), to, fs::copy_options::recursive, e2);
    else
      fs::copy_file(e.path(), to, fs::copy_options::overwrite_existing, e2);
  }
  // Done after the copying so that a seeded file replaces the bench directory's one of the same
  // name.
  for (const auto& [rel, text] : files_to_seed) {
    if (!safe_relative(rel) || !spill(r.dir / rel, text)) {
      r.err = "scenario: cannot seed " + rel;
      return r;
    }
  }
  spill(r.dir / "script.txt", script_text);
  if (!relay_text.empty()) spill(r.dir / "relay.ini", relay_text);
  // Taken after the last write of the runner, so that its own files do not show up in new_files.
  list_files(r.dir, r.seeded_);

  std::vector<std::string> args = {"./" + program, "--mode=scripted"};
  if (options.script_option) args.push_back("--script=script.txt");
  // A given relay_text brings the option in even when relay_option is false.
  if (fs::exists(r.dir / "relay.ini", ec) && (options.relay_option || !relay_text.empty()))
    args.push_back("--relay=relay.ini");
  args.push_back("--snapshot-dir=snapshots");
  args.insert(args.end(), extra_args.begin(), extra_args.end());

  fs::path out_path = r.root_ / "stdout", err_path = r.root_ / "stderr";
  // Checked before the fork so that a missing program gives a clear message instead of a bare exit
  // code 127.
  if (!executable(r.dir / program)) {
    r.err = "scenario: no program " + program + " in " + src.string();
    return r;
  }

  // The pointers lead into the strings of args, which must not change or go away before execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string dir_s = r.dir.string(), out_s = out_path.string(), err_s = err_path.string();

  pid_t pid = fork();
  if (pid < 0) {
    r.err = std::string("scenario: fork: ") + std::strerror(errno);
    return r;
  }
  if (pid == 0) {
    // Parent and child both make this call, so the process group exists whichever of them runs
    // first, and kill(-pid) below reaches the program's children too.
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit rather than exit: the child must not run the test process's exit handlers or flush its
    // copied output buffers.
    if (in < 0 || o < 0 || e < 0 || chdir(dir_s.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    unsetenv("VORNA_OPTS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Applied last, so a test can override the dummy drivers or bring back a variable removed
    // above.
    for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
    execv(argv[0], argv.data());
    // Standard error is already redirected here, so this message ends up in the result's err.
    std::fprintf(stderr, "scenario: exec %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  setpgid(pid, pid);

  struct timespec t0 {};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  int status = 0;
  bool watching = bool(options.watch);
  for (;;) {
    // WNOHANG returns at once with 0 while the program runs, which leaves the loop free to call
    // watch and check the time.
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (watching && w == 0 && options.watch(int(pid), r.dir)) watching = false;
    if (w < 0 && errno != EINTR) break;
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // The nanosecond part may be negative and still add up: from 10.9 s to 11.1 s it is 1 - 0.8 =
    // 0.2 s.
    double elapsed = double(t.tv_sec - t0.tv_sec) + (t.tv_nsec - t0.tv_nsec) * 1e-9;
    if (elapsed > options.wall_timeout_s) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      // Collects the killed process and fills status, so a timeout normally gives exit code 128 +
      // 9 = 137.
      waitpid(pid, &status, 0);
      r.timed_out = true;
      break;
    }
    struct timespec nap {
      0, 2'000'000
    };
    nanosleep(&nap, nullptr);
  }
  // Children the program started and left behind go with it.
  kill(-pid, SIGKILL);
  if (WIFEXITED(status))
    r.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    r.exit_code = 128 + WTERMSIG(status);

  r.out = slurp(out_path);
  r.err = slurp(err_path);
  if (r.timed_out)
    r.err += "\nscenario: killed after the runner's wall timeout of " +
             std::to_string(options.wall_timeout_s) + " s\n";
  // The log of an earlier run is not copied in, so this one starts with the scenario.
  r.log_text = slurp(r.dir / "bench.log");
  r.log = parse_bench_log(r.log_text);
  for (const auto& e : fs::directory_iterator(r.snapshot_dir, ec))
    if (e.path().extension() == ".png") r.snapshots.push_back(e.path());
  // The directory iterator gives the files in no fixed order.
  std::sort(r.snapshots.begin(), r.snapshots.end());
  // ADD_FAILURE marks the running test as failed but does not stop it, so the result is still
  // returned.
  if (options.expect_clean_bench) {
    std::string faults = bench_faults(r.log);
    if (!faults.empty())
      ADD_FAILURE() << program << " on the bench: malformed frames or lost ticks in scripted "
                    << "mode:\n"
                    << faults;
  }
  return r;
}

bool same_png_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // Without this check two missing files would both read as "" and compare equal.
  if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec)) return false;
  return slurp(a) == slurp(b);
}

bool read_png(const fs::path& p, PngImage& out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, p.c_str())) return false;
  // The format has to be set between the two read calls: libpng converts to it, and PNG_IMAGE_SIZE
  // below depends on it for four bytes a pixel. On failure out is left as it was.
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&img);
    return false;
  }
  out.width = int(img.width);
  out.height = int(img.height);
  out.rgba = std::move(px);
  return true;
}

bool same_png_pixels(const fs::path& a, const fs::path& b, long* differing) {
  PngImage x, y;
  // Both files are read even if the first fails, so that the size of the readable one can be
  // reported.
  bool ok_a = read_png(a, x), ok_b = read_png(b, y);
  if (!ok_a || !ok_b || x.width != y.width || x.height != y.height) {
    if (differing) *differing = long(std::max(x.width * x.height, y.width * y.height));
    // Two unreadable files both have size 0 x 0. The count is raised to 1 so that a failed
    // comparison does not report zero differences.
    if (differing && *differing == 0) *differing = 1;
    return false;
  }
  long n = 0;
  // Steps by whole RGBA pixels, so a pixel that differs in several channels counts once.
  for (size_t i = 0; i < x.rgba.size(); i += 4)
    if (std::memcmp(&x.rgba[i], &y.rgba[i], 4) != 0) ++n;
  if (differing) *differing = n;
  return n == 0;
}

}   // namespace bench
