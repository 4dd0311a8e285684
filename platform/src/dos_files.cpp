// DOS text mode for files the programs open as text: LF is written as CR LF, CR LF reads
// as LF, and a ^Z (1Ah) ends the file on reading, as the DOS runtime did. The FILE* is a
// stdio stream over a translating cookie; positions (ftell/fseek) count translated bytes.
//
// A file opened to be written ("w", "a", with or without "+") is never changed in place:
// the stream writes a temporary file beside it (for "a" starting as a copy of the file)
// that closing renames over the file once every byte went out. A write that fails, or a
// program that ends first, leaves the file as it was and no empty file behind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/platform.h"

namespace pc {
namespace {

// A file written through a temporary beside it.
struct Replacement {
  std::string temp;      // "" when the file is written in place (read modes)
  bool failed = false;   // a write failed: the file is not replaced
  // Tests (--fail-write): writes fail once this many bytes went out; -1 never.
  long long fail_after = -1;
  bool fail_at_close = false;
  long long bytes = 0;
};

struct TextFile {
  FILE* raw = nullptr;
  std::string path;
  std::string buf;   // raw bytes read ahead
  size_t bpos = 0;   // next unread byte of buf
  bool at_ctrl_z = false;
  bool written = false;
  bool binary = false;     // no translation
  long long logical = 0;   // position in translated bytes
  Replacement rep;
};

// The bytes of one write reach the temporary file whole or the file is not replaced.
bool raw_write(TextFile* t, const char* p, size_t n) {
  if (t->rep.failed) return false;
  if (t->rep.fail_after >= 0 && t->rep.bytes + (long long)n > t->rep.fail_after) {
    t->rep.failed = true;
    errno = ENOSPC;
    return false;
  }
  if (std::fwrite(p, 1, n, t->raw) != n) {
    t->rep.failed = true;
    return false;
  }
  t->rep.bytes += (long long)n;
  return true;
}

bool refill(TextFile* t) {
  // Keep the unread tail (at most a CR waiting for its LF).
  t->buf.erase(0, t->bpos);
  t->bpos = 0;
  char chunk[4096];
  size_t n = std::fread(chunk, 1, sizeof chunk, t->raw);
  if (n == 0) return false;
  t->buf.append(chunk, n);
  return true;
}

ssize_t text_read(void* c, char* out, size_t n) {
  auto* t = static_cast<TextFile*>(c);
  size_t got = 0;
  while (got < n && !t->at_ctrl_z) {
    if (t->bpos >= t->buf.size() && !refill(t)) break;
    char ch = t->buf[t->bpos];
    if (ch == 0x1A) {
      t->at_ctrl_z = true;
      break;
    }
    if (ch == '\r') {
      if (t->bpos + 1 >= t->buf.size()) refill(t);
      if (t->bpos + 1 < t->buf.size() && t->buf[t->bpos + 1] == '\n') {
        out[got++] = '\n';
        t->bpos += 2;
        continue;
      }
    }
    out[got++] = ch;
    ++t->bpos;
  }
  t->logical += (long long)got;
  return ssize_t(got);
}

ssize_t text_write(void* c, const char* in, size_t n) {
  auto* t = static_cast<TextFile*>(c);
  if (t->bpos < t->buf.size()) {
    // Switching from reading to writing: continue at the first unread byte.
    long unread = long(t->buf.size() - t->bpos);
    std::fseek(t->raw, -unread, SEEK_CUR);
  }
  t->buf.clear();
  t->bpos = 0;
  std::string out;
  out.reserve(n + n / 16 + 2);
  for (size_t i = 0; i < n; ++i) {
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  if (!raw_write(t, out.data(), out.size())) return -1;
  t->written = true;
  t->logical += (long long)n;
  return ssize_t(n);
}

void rewind_raw(TextFile* t) {
  std::fseek(t->raw, 0, SEEK_SET);
  t->buf.clear();
  t->bpos = 0;
  t->at_ctrl_z = false;
  t->logical = 0;
}

int skip_to(TextFile* t, long long target) {
  if (target < t->logical) rewind_raw(t);
  char scratch[4096];
  while (t->logical < target) {
    size_t want = size_t(std::min<long long>(target - t->logical, sizeof scratch));
    if (text_read(t, scratch, want) <= 0) break;
  }
  return t->logical == target ? 0 : -1;
}

int text_seek(void* c, off64_t* off, int whence) {
  auto* t = static_cast<TextFile*>(c);
  long long target;
  if (whence == SEEK_SET) {
    target = *off;
  } else if (whence == SEEK_CUR) {
    target = t->logical + *off;
  } else {
    char scratch[4096];
    while (text_read(t, scratch, sizeof scratch) > 0) {
    }
    target = t->logical + *off;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (target != t->logical) {
    if (target == 0) {
      rewind_raw(t);
    } else if (skip_to(t, target) != 0) {
      errno = EINVAL;
      return -1;
    }
  }
  *off = t->logical;
  return 0;
}

int text_close(void* c) {
  auto* t = static_cast<TextFile*>(c);
  bool ok = true;
  if (!t->rep.temp.empty()) {
    // Every byte on the disk before the name points at it.
    ok = std::fflush(t->raw) == 0 && !std::ferror(t->raw) && !t->rep.failed &&
         fsync(fileno(t->raw)) == 0;
    ok = std::fclose(t->raw) == 0 && ok;
    if (ok && t->rep.fail_at_close) {
      errno = EIO;
      ok = false;
    }
    if (ok) ok = std::rename(t->rep.temp.c_str(), t->path.c_str()) == 0;
    if (!ok) {
      const int e = errno;
      unlink(t->rep.temp.c_str());
      errno = e;
    }
    if (ok) core::stamp_written_file(t->path);
  } else {
    ok = std::fclose(t->raw) == 0;
    if (t->written) core::stamp_written_file(t->path);
  }
  delete t;
  return ok ? 0 : -1;
}

// Binary streams: no translation, the same positions.
ssize_t binary_read(void* c, char* out, size_t n) {
  auto* t = static_cast<TextFile*>(c);
  return ssize_t(std::fread(out, 1, n, t->raw));
}
ssize_t binary_write(void* c, const char* in, size_t n) {
  auto* t = static_cast<TextFile*>(c);
  if (!raw_write(t, in, n)) return -1;
  t->written = true;
  return ssize_t(n);
}
int binary_seek(void* c, off64_t* off, int whence) {
  auto* t = static_cast<TextFile*>(c);
  if (fseeko(t->raw, *off, whence) != 0) return -1;
  *off = ftello(t->raw);
  return 0;
}

// The test option --fail-write for the file at host path `host`.
void arm_write_failure(const std::string& host, Replacement& rep) {
  static int openings = 0;
  std::string spec = config().fail_write;
  if (spec.empty()) return;
  bool once = false;
  auto take_suffix = [&spec](const char* suffix) {
    const std::string sfx = std::string(":") + suffix;
    if (spec.size() > sfx.size() && spec.compare(spec.size() - sfx.size(), sfx.size(), sfx) == 0) {
      spec.erase(spec.size() - sfx.size());
      return true;
    }
    return false;
  };
  once = take_suffix("once");
  bool at_close = take_suffix("close");
  long long after = 0;
  const size_t colon = spec.rfind(':');
  if (!at_close && colon != std::string::npos) {
    after = std::atoll(spec.c_str() + colon + 1);
    spec.erase(colon);
  }
  if (map_path(spec.c_str()) != host) return;
  if (once && openings++ > 0) return;
  if (at_close)
    rep.fail_at_close = true;
  else
    rep.fail_after = after;
}

// A temporary file in the directory of `host`, for kind 'w' empty, for 'a' holding the
// file's bytes. nullptr (errno set) when it cannot be made.
FILE* open_temporary(const std::string& host, char kind, std::string& temp) {
  const size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
  const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
  std::string pattern = dir + "/.~" + base + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  FILE* raw = fdopen(fd, "w+b");
  if (!raw) {
    const int e = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = e;
    return nullptr;
  }
  if (kind == 'a') {
    FILE* old = std::fopen(host.c_str(), "rb");
    if (!old && errno != ENOENT) {
      const int e = errno;
      std::fclose(raw);
      unlink(pattern.c_str());
      errno = e;
      return nullptr;
    }
    if (old) {
      char chunk[8192];
      size_t n;
      bool ok = true;
      while (ok && (n = std::fread(chunk, 1, sizeof chunk, old)) > 0)
        ok = std::fwrite(chunk, 1, n, raw) == n;
      ok = ok && !std::ferror(old);
      std::fclose(old);
      if (!ok || std::fflush(raw) != 0) {
        std::fclose(raw);
        unlink(pattern.c_str());
        errno = EIO;
        return nullptr;
      }
    }
    // Appending: every write goes to the end, as "a" does.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
  }
  temp = pattern;
  return raw;
}

bool is_printer_name(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string n = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (auto& ch : n) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return n == "PRN" || n == "LPT1" || n == "PRN." || n == "LPT1.";
}

}   // namespace

bool dos_file_holds(const char* dos_path, long bytes, std::string& why) {
  struct stat st {};
  std::string host = dos_path ? map_path(dos_path) : "";
  if (host.empty() || stat(host.c_str(), &st) != 0) {
    why = std::string("cannot be examined: ") + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    why = "is a directory";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "is not a plain file";
    return false;
  }
  if (st.st_size == 0 && bytes > 0) {
    why = "is empty";
    return false;
  }
  if (st.st_size < bytes) {
    why = "has " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, " +
          std::to_string(bytes) + " are needed";
    return false;
  }
  return true;
}

FILE* dos_fopen(const char* dos_path, const char* mode) {
  if (!dos_path || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') {
    errno = EINVAL;
    return nullptr;
  }
  bool plus = std::strchr(mode, '+') != nullptr;
  bool binary = std::strchr(mode, 'b') != nullptr;
  std::string host = map_path(dos_path);
  if (host.empty()) {
    errno = EACCES;
    return nullptr;
  }
  if (kind != 'r' && is_printer_name(host)) return dos_open_printer();
  auto* t = new TextFile;
  t->path = host;
  t->binary = binary;
  if (kind == 'r') {
    std::string raw_mode = plus ? "rb+" : "rb";
    t->raw = std::fopen(host.c_str(), raw_mode.c_str());
  } else {
    t->raw = open_temporary(host, kind, t->rep.temp);
    if (t->raw) arm_write_failure(host, t->rep);
  }
  if (!t->raw) {
    delete t;
    return nullptr;
  }
  cookie_io_functions_t io{};
  io.read = binary ? binary_read : text_read;
  io.write = binary ? binary_write : text_write;
  io.seek = binary ? binary_seek : text_seek;
  io.close = text_close;
  std::string cookie_mode(1, kind);
  if (plus) cookie_mode += '+';
  FILE* f = fopencookie(t, cookie_mode.c_str(), io);
  if (!f) {
    std::fclose(t->raw);
    if (!t->rep.temp.empty()) unlink(t->rep.temp.c_str());
    delete t;
    return nullptr;
  }
  return f;
}

}   // namespace pc
