// The raw four-plane screen image the launcher loads: 640 x 480, plane k (k = 0..3) holds
// bit k of each pixel's colour number, 80 bytes a row, the top row first, the leftmost
// pixel in the most significant bit; the planes follow each other, 153600 bytes in all.
#pragma once
#include <cstdint>
#include <vector>

constexpr int PLANAR_ROW_BYTES = 80;
constexpr int PLANAR_PLANE_BYTES = PLANAR_ROW_BYTES * 480;   // 38400
constexpr int PLANAR_IMAGE_BYTES = 4 * PLANAR_PLANE_BYTES;   // 153600

// The image of a 640 x 480 buffer of colour numbers (row-major).
std::vector<uint8_t> planar_from_pixels(const uint8_t* pixels);
// Writes the graphics kernel's screen as an image file (host path). False on a write error.
bool write_planar_screen(const char* host_path);
