// Builds cclib.dat, the 16x16 bitmap font of the GB2312 character set: the 94 x 94 grid
// of code pairs A1A1h..FEFEh in row-major order, 32 bytes a record (16 rows from the top,
// 2 bytes a row, the most significant bit leftmost). Each code pair is mapped to Unicode
// with iconv and its glyph taken from a unifont .hex file; 8-dot-wide glyphs are centred
// in the 16 columns; pairs with no mapping or no glyph stay blank.
//
//   mkcclib unifont.hex cclib.dat
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int CELLS = 94;
constexpr size_t RECORD = 32;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One unifont glyph as a 32-byte record, or false when the line is not a 8x16 or 16x16 glyph.
bool parse_glyph(const std::string& bits, uint8_t* rec) {
  std::memset(rec, 0, RECORD);
  if (bits.size() == 64) {   // 16 x 16
    for (size_t i = 0; i < 32; ++i) {
      int a = hex_digit(bits[2 * i]), b = hex_digit(bits[2 * i + 1]);
      if (a < 0 || b < 0) return false;
      rec[i] = uint8_t(a * 16 + b);
    }
    return true;
  }
  if (bits.size() == 32) {   // 8 x 16: centred, columns 4..11
    for (size_t r = 0; r < 16; ++r) {
      int a = hex_digit(bits[2 * r]), b = hex_digit(bits[2 * r + 1]);
      if (a < 0 || b < 0) return false;
      unsigned row = unsigned(a * 16 + b) << 4;   // 16-bit row, glyph in bits 11..4
      rec[2 * r] = uint8_t(row >> 8);
      rec[2 * r + 1] = uint8_t(row & 0xFF);
    }
    return true;
  }
  return false;
}

}   // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkcclib unifont.hex cclib.dat\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "mkcclib: cannot read %s\n", argv[1]);
    return 1;
  }
  std::unordered_map<uint32_t, std::string> glyphs;
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 6) continue;
    uint32_t cp = uint32_t(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
    std::string bits = line.substr(colon + 1);
    while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
    glyphs[cp] = bits;
  }
  if (glyphs.empty()) {
    std::fprintf(stderr, "mkcclib: no glyphs in %s\n", argv[1]);
    return 1;
  }

  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == iconv_t(-1)) {
    std::fprintf(stderr, "mkcclib: no GB2312 conversion: %s\n", std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> out(size_t(CELLS) * CELLS * RECORD, 0);
  int mapped = 0, drawn = 0;
  for (int b1 = 0; b1 < CELLS; ++b1)
    for (int b2 = 0; b2 < CELLS; ++b2) {
      char src[2] = {char(0xA1 + b1), char(0xA1 + b2)};
      uint8_t dst[8] = {};
      char* sp = src;
      char* dp = reinterpret_cast<char*>(dst);
      size_t sl = 2, dl = sizeof dst;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);   // reset the shift state
      if (iconv(cd, &sp, &sl, &dp, &dl) == size_t(-1) || sl != 0 || dl != 4) continue;
      uint32_t cp = dst[0] | (dst[1] << 8) | (dst[2] << 16) | (uint32_t(dst[3]) << 24);
      ++mapped;
      auto it = glyphs.find(cp);
      if (it == glyphs.end()) continue;
      uint8_t* rec = &out[(size_t(b1) * CELLS + size_t(b2)) * RECORD];
      if (parse_glyph(it->second, rec)) ++drawn;
    }
  iconv_close(cd);

  std::string tmp = std::string(argv[2]) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "mkcclib: cannot write %s\n", tmp.c_str());
    return 1;
  }
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "mkcclib: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("cclib.dat: %d code pairs mapped, %d glyphs\n", mapped, drawn);
  return 0;
}
