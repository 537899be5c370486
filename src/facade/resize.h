// Resize: the object page scripts drive to make thumbnails, crops, rotations and
// watermarked pictures. Every method traps its failures and reports them through its
// result and the error text that ErrorInfo returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/byte_array.h"

namespace pictora::facade {

// What OutputBinary gives a script: nothing (no source picture), the JPEG bytes, or the
// 16-bit integer 0 after a trapped failure.
struct BinaryResult {
  enum class Kind { kEmpty, kBytes, kZero };
  Kind kind = Kind::kEmpty;
  ByteArray bytes;
};

// The library's help text: the type library's description and CopyRight's first line.
inline constexpr char kLibraryHelpText[] = "Brindo Image Library7.0";

// Every slot of one Resize object (facade/resize_state.h, private to the facade).
struct ResizeState;

class Resize {
 public:
  Resize();
  ~Resize();
  Resize(const Resize&) = delete;
  Resize& operator=(const Resize&) = delete;

  // Write-only properties: each stores its value and nothing else.
  void SetQuality(int32_t value);
  void SetTxtMarkFont(std::string value);
  void SetTxtMarkWidth(int32_t value);
  void SetTxtMarkHeight(int32_t value);
  void SetMarkRotate(int32_t value);
  void SetTxtMarkItalic(int16_t value);
  void SetTxtMarkUnderline(int16_t value);
  void SetTxtMarkStrikethrough(int16_t value);
  void SetTxtMarkBond(int16_t value);

  void LoadSoucePic(const std::string& file_path);
  void LoadImgMarkPic(const std::string& file_path);
  int32_t OutputSpic(const std::string& output_pic, float w, float h, int32_t lng_type);
  BinaryResult OutputBinary(int32_t w, int32_t h, int32_t lng_type);
  int32_t CropImage(const std::string& target_file, int32_t left, int32_t top, int32_t width,
                    int32_t height);
  // A line of text with an optional shadow of passes offset at an angle, blended onto the
  // source by the opacities (percent) and written as a JPEG file. Colours 0x00BBGGRR.
  int32_t AddTxtMark(const std::string& target_file, const std::string& text, int32_t text_color,
                     int32_t top, int32_t left, int32_t txt_opacity = 100, int32_t shade_color = 0,
                     int32_t shade_opacity = 100, int32_t shade_angle = 45,
                     int32_t shade_distance = 0, int32_t shade_blur = 0);
  // The watermark picture laid over the source at x = top, y = left (the parameters' names
  // are swapped), pixels of `trans_color` (0x00RRGGBB) left out, at `opacity` percent, faded
  // by the blue byte of an optional mask picture; the source at its own size as a JPEG.
  int32_t AddImgMark(const std::string& target_file, int32_t top, int32_t left, int32_t trans_color,
                     int32_t opacity, const std::string& mask_file = "");
  // The PNG file drawn through its own alpha over the source at x = top, y = left, at
  // `opacity` percent; the source at its own size as a JPEG.
  int32_t AddImgMarkByPng(const std::string& target_file, const std::string& png_file, int32_t top,
                          int32_t left, int32_t opacity);
  int32_t RotateImg(const std::string& target_file, int32_t angle, int32_t bg_color,
                    int16_t auto_size = -1);
  // On success writes the source size in pixels into width and height and returns 1.
  int32_t GetSourceInfo(int32_t& width, int32_t& height);
  // Diagnostic methods: they blur srcFile into the context desDC (0 or a bad handle draws
  // nothing) and save a bitmap file: DebugInfo the mask of crMask (a pixel word 0x00RRGGBB),
  // Test2 the blur. They trap nothing, change no state of the object and return 0.
  int32_t DebugInfo(const std::string& src_file, const std::string& save_file, int32_t cr_mask,
                    int32_t des_dc, int32_t blur_value);
  int32_t Test2(const std::string& src_file, const std::string& save_file, int32_t cr_mask,
                int32_t des_dc, int32_t blur_value);
  std::string ErrorInfo() const;
  std::string CopyRight() const;
  int32_t Free();
  void OnStartPage();

 private:
  std::unique_ptr<ResizeState> state_;
};

}  // namespace pictora::facade
