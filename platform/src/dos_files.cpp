// DOS text mode for files the programs open as text: LF is written as CR LF, CR LF reads
// as LF, and a ^Z (1Ah) ends the file on reading, as the DOS runtime did. The FILE* is a
// stdio stream over a translating cookie; positions (ftell/fseek) count translated bytes.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core.h"
#include "pc/clock.h"
#include "pc/dos.h"

namespace pc {
namespace {

struct TextFile {
  FILE* raw = nullptr;
  std::string path;
  std::string buf;       // raw bytes read ahead
  size_t bpos = 0;       // next unread byte of buf
  bool at_ctrl_z = false;
  bool written = false;
  long long logical = 0; // position in translated bytes
};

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
  if (std::fwrite(out.data(), 1, out.size(), t->raw) != out.size()) return -1;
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
  int rc = std::fclose(t->raw);
  if (t->written) core::stamp_written_file(t->path);
  delete t;
  return rc == 0 ? 0 : -1;
}

bool is_printer_name(const std::string& host_path) {
  size_t slash = host_path.rfind('/');
  std::string n = host_path.substr(slash == std::string::npos ? 0 : slash + 1);
  for (auto& ch : n) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  return n == "PRN" || n == "LPT1" || n == "PRN." || n == "LPT1.";
}

}  // namespace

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
  std::string raw_mode(1, kind);
  raw_mode += 'b';
  if (plus) raw_mode += '+';
  FILE* raw = std::fopen(host.c_str(), raw_mode.c_str());
  if (!raw) return nullptr;
  if (binary) return raw;
  auto* t = new TextFile;
  t->raw = raw;
  t->path = host;
  cookie_io_functions_t io{};
  io.read = text_read;
  io.write = text_write;
  io.seek = text_seek;
  io.close = text_close;
  std::string cookie_mode(1, kind);
  if (plus) cookie_mode += '+';
  FILE* f = fopencookie(t, cookie_mode.c_str(), io);
  if (!f) {
    std::fclose(raw);
    delete t;
    return nullptr;
  }
  return f;
}

}  // namespace pc
