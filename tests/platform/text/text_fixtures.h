// Fixtures for the text engine tests: a white 24-bit canvas and a font made from a face
// name, height and escapement, with the ink's bounding box read back from the pixels.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/draw/draw_helpers.h"
#include "platform/gdi.h"

namespace pictora::text::testing {

using gdi::testing::Canvas;

struct FontHandle {
  gdi::HFONT font = 0;
  FontHandle(const std::string& face, int32_t height, int32_t escapement = 0, int32_t width = 0) {
    gdi::LOGFONTA description{};
    description.lfHeight = height;
    description.lfWidth = width;
    description.lfEscapement = escapement;
    description.lfCharSet = gdi::DEFAULT_CHARSET;
    font = gdi::CreateFontIndirectWithFaceA(&description, face.c_str());
  }
  ~FontHandle() { gdi::DeleteObject(font); }
  FontHandle(const FontHandle&) = delete;
  FontHandle& operator=(const FontHandle&) = delete;
};

// Draws `text` on `canvas` at (x, y) in `colour` with the background mode TRANSPARENT.
inline gdi::BOOL Draw(const Canvas& canvas, const FontHandle& font, int32_t x, int32_t y,
                      const std::string& text, gdi::COLORREF colour = 0) {
  const gdi::HGDIOBJ previous = gdi::SelectObject(canvas.dc, font.font);
  gdi::SetTextColor(canvas.dc, colour);
  gdi::SetBkMode(canvas.dc, gdi::TRANSPARENT);
  const gdi::BOOL drawn =
      gdi::TextOutA(canvas.dc, x, y, text.data(), static_cast<int32_t>(text.size()));
  gdi::SelectObject(canvas.dc, previous);
  return drawn;
}

struct Box {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;  // inclusive
  bool empty() const { return left > right; }
  int32_t width() const { return right - left + 1; }
  int32_t height() const { return bottom - top + 1; }
};

// The box of every pixel that differs from white.
inline Box InkBox(const Canvas& canvas) {
  Box box;
  for (int32_t y = 0; y < canvas.height; ++y) {
    for (int32_t x = 0; x < canvas.width; ++x) {
      if (canvas.Bgr(x, y) == 0xFFFFFF) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

}  // namespace pictora::text::testing
