// DOS paths on the host: "REPORT\qa-ws-1.rpt" -> "REPORT/qa-ws-1.rpt", each component
// matched case-insensitively against the names that exist, never leaving the working
// tree; find-first/find-next with DOS wildcards; mkdir and chdir.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core.h"
#include "pc/dos.h"

namespace pc {
namespace {

// Turns DOS path strings into host paths and runs directory searches, mkdir and chdir on the
// result. map_path does the translation: it reduces the text to a stack of components below the
// root, resolves ".." on that stack, then looks up each component on disk from left to right. An
// empty string from it means refusal, which its callers report as -1. find_first stores the mapped
// directory, the pattern and a cursor in FindData, and find_next resumes from that cursor, so
// find_first has to run before it.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool same_folded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::string current_dir() {
  std::vector<char> buf(4096);
  // With the root as fallback, cwd_rel in map_path comes out empty and relative paths start at the
  // top of the tree.
  if (!getcwd(buf.data(), buf.size())) return core::root_dir();
  return buf.data();
}

std::vector<std::string> split_components(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// Names in a directory, sorted (so every lookup and listing is repeatable).
std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// The existing spelling of name in dir, or name itself when there is none.
std::string match_name(const std::string& dir, const std::string& name) {
  struct stat st;
  // An exact spelling wins and saves the directory scan. Otherwise the first match in sorted order
  // is taken, so of "Data" and "data" a lookup of "DATA" finds "Data".
  if (lstat((dir + "/" + name).c_str(), &st) == 0) return name;
  for (const auto& n : list_dir(dir))
    if (same_folded(n, name)) return n;
  return name;
}

// One field (name or extension) against a DOS wildcard field: '*' matches the rest,
// '?' one character or the end of the field.
bool field_match(const std::string& pat, const std::string& name) {
  size_t j = 0;
  for (char c : pat) {
    if (c == '*') return true;
    if (c == '?') {
      if (j < name.size()) ++j;
      continue;
    }
    if (j >= name.size() || fold(c) != fold(name[j])) return false;
    ++j;
  }
  return j == name.size();
}

void split_ext(const std::string& s, std::string& base, std::string& ext) {
  size_t dot = s.rfind('.');
  // A leading dot does not start an extension: ".cfg" is all base, while "a.b.c" splits into "a.b"
  // and "c".
  if (dot == std::string::npos || dot == 0) {
    base = s;
    ext.clear();
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

// "*.*" also matches "README", since '*' accepts an empty extension, but "*" alone matches only
// names whose extension is empty.
bool dos_match(const std::string& pattern, const std::string& name) {
  std::string pb, pe, nb, ne;
  split_ext(pattern, pb, pe);
  split_ext(name, nb, ne);
  return field_match(pb, nb) && field_match(pe, ne);
}

void dos_stamp(time_t mtime, uint16_t& date, uint16_t& time) {
  double p = core::file_clock_s(mtime);
  time_t t = time_t(p);
  tm b{};
  gmtime_r(&t, &b);
  // tm_year counts from 1900 and the packed year from 1980, so earlier times become 1 January
  // 1980, midnight.
  if (b.tm_year < 80) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  date = uint16_t((b.tm_year - 80) << 9 | (b.tm_mon + 1) << 5 | b.tm_mday);
  // Seconds are stored in steps of two: 13:45:30 packs as 13, 45 and 15.
  time = uint16_t(b.tm_hour << 11 | b.tm_min << 5 | b.tm_sec / 2);
}

int find_from(FindData& f) {
  // The directory is listed anew on each call and next_ is an index into that sorted list, so
  // resuming relies on the order staying the same.
  std::vector<std::string> names = list_dir(f.dir_);
  for (; f.next_ < names.size(); ++f.next_) {
    const std::string& n = names[f.next_];
    if (!dos_match(f.pattern_, n)) continue;
    std::string full = f.dir_ + "/" + n;
    struct stat st;
    if (stat(full.c_str(), &st) != 0) continue;
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
      // The wanted attributes add directories and dot names to the result; with 0 only visible
      // regular files are reported.
      if (!(f.want_attrib_ & ATTR_DIRECTORY)) continue;
      attr = ATTR_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
      attr = ATTR_ARCHIVE;
    } else {
      continue;
    }
    if (n[0] == '.') {
      if (!(f.want_attrib_ & ATTR_HIDDEN)) continue;
      attr |= ATTR_HIDDEN;
    }
    if (access(full.c_str(), W_OK) != 0) attr |= ATTR_READONLY;
    f.name = n;
    f.attrib = attr;
    f.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(st.st_size);
    dos_stamp(st.st_mtime, f.date, f.time);
    // The return skips the loop's own increment; without this step find_next would report the same
    // entry again.
    ++f.next_;
    return 0;
  }
  return -1;
}

}   // namespace

std::string map_path(const char* dos_path) {
  if (!dos_path || !*dos_path) return "";
  std::string s(dos_path);
  bool drive = s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
  if (drive) s.erase(0, 2);
  // Which slash leads decides how the path is rooted, so it has to be noted before the backslashes
  // are replaced.
  bool dos_root = !s.empty() && s[0] == '\\';
  bool host_abs = !s.empty() && s[0] == '/';
  std::replace(s.begin(), s.end(), '\\', '/');
  const std::string& root = core::root_dir();
  std::string cwd = current_dir();

  std::vector<std::string> base;   // components below root where the path starts
  std::vector<std::string> cwd_rel;
  // The slash test keeps a sibling such as "/work2" from counting as inside a root "/work".
  if (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 && cwd[root.size()] == '/')
    cwd_rel = split_components(cwd.substr(root.size()));
  bool absolute = false;
  if (host_abs && !drive) {
    if (s == root) {
      s.clear();
    } else if (s.size() > root.size() && s.compare(0, root.size(), root) == 0 &&
               s[root.size()] == '/') {
      s.erase(0, root.size());
    } else {
      return "";   // a host path outside the working tree
    }
    absolute = true;
  } else if (dos_root || host_abs) {
    absolute = true;   // "\REPORT\x", "C:\REPORT\x": the root of the working tree
  } else {
    base = cwd_rel;
  }
  for (const auto& c : split_components(s)) {
    if (c == ".") continue;
    if (c == "..") {
      if (base.empty()) return "";   // would leave the working tree
      base.pop_back();
      continue;
    }
    base.push_back(c);
  }
  // Resolve each component against what exists.
  std::string cur = root;
  std::vector<std::string> resolved;
  // Each lookup needs the real spelling of its parent, hence the order. A name that does not exist
  // keeps the caller's spelling, which lets new files be created through the result.
  for (const auto& c : base) {
    std::string n = match_name(cur, c);
    resolved.push_back(n);
    cur += "/" + n;
  }
  // A relative path still below the current directory stays relative. From REPORT, "x.rpt" gives
  // "x.rpt", but "..\DATA\x" gives the full path under the root.
  if (!absolute && resolved.size() >= cwd_rel.size() &&
      std::equal(cwd_rel.begin(), cwd_rel.end(), resolved.begin())) {
    std::string rel;
    for (size_t i = cwd_rel.size(); i < resolved.size(); ++i) {
      if (!rel.empty()) rel += '/';
      rel += resolved[i];
    }
    return rel.empty() ? "." : rel;
  }
  return cur;
}

int find_first(const char* dos_pattern, uint8_t attrib, FindData& f) {
  if (!dos_pattern) return -1;
  std::string p(dos_pattern);
  size_t cut = p.find_last_of("\\/:");
  std::string dir = cut == std::string::npos ? "." : p.substr(0, cut + 1);
  std::string pat = cut == std::string::npos ? p : p.substr(cut + 1);
  // The separator stays on "\" and "C:\", because without it they would mean the current
  // directory.
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':')
    dir.pop_back();
  std::string host = map_path(dir.c_str());
  if (host.empty() || pat.empty()) return -1;
  f.dir_ = host;
  f.pattern_ = pat;
  f.want_attrib_ = attrib;
  f.next_ = 0;
  return find_from(f);
}

int find_next(FindData& f) {
  if (f.dir_.empty()) return -1;
  return find_from(f);
}

// Refusal by map_path involves no failing system call, so errno is set by hand; otherwise mkdir's
// own errno stands. A directory that exists in another case resolves to its real name, so creating
// it fails.
int dos_mkdir(const char* dos_path) {
  std::string p = map_path(dos_path);
  if (p.empty()) {
    errno = EACCES;
    return -1;
  }
  return mkdir(p.c_str(), 0777) == 0 ? 0 : -1;
}

int dos_chdir(const char* dos_path) {
  std::string p = map_path(dos_path);
  if (p.empty()) {
    errno = EACCES;
    return -1;
  }
  return chdir(p.c_str()) == 0 ? 0 : -1;
}

}   // namespace pc
