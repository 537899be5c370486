// Metafiles written with libUEMF's writer, for the metafile tests and the fuzz seeds.
#pragma once

#include <uemf.h>
#include <uwmf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pictora::testing {

// An EMF of width x height pixels: its frame in 0.01 mm at 96 dots per inch on a reference
// device of 96 dots per inch, so that device and picture pixels coincide.
class EmfBuilder {
 public:
  EmfBuilder(int32_t width, int32_t height);
  ~EmfBuilder();
  EmfBuilder(const EmfBuilder&) = delete;
  EmfBuilder& operator=(const EmfBuilder&) = delete;

  // Appends a record made by one of libUEMF's *_set functions (and frees it).
  EmfBuilder& Add(char* record);
  EMFHANDLES* handles() { return handles_; }
  // The file's bytes, with its end record.
  std::vector<uint8_t> Finish();

 private:
  EMFTRACK* track_ = nullptr;
  EMFHANDLES* handles_ = nullptr;
  std::string path_;
};

// A WMF; with `units_per_inch` its placeable header's box is (0, 0) - (width, height) in
// those units, without it (0) the file has no placeable header.
class WmfBuilder {
 public:
  WmfBuilder(int32_t width, int32_t height, uint16_t units_per_inch);
  ~WmfBuilder();
  WmfBuilder(const WmfBuilder&) = delete;
  WmfBuilder& operator=(const WmfBuilder&) = delete;

  WmfBuilder& Add(char* record);
  WMFHANDLES* handles() { return handles_; }
  std::vector<uint8_t> Finish();

 private:
  WMFTRACK* track_ = nullptr;
  WMFHANDLES* handles_ = nullptr;
  std::string path_;
};

// Record helpers over libUEMF's, in the units the tests think in.
U_RECTL Rect(int32_t left, int32_t top, int32_t right, int32_t bottom);
U_RECT16 Rect16(int16_t left, int16_t top, int16_t right, int16_t bottom);
// A solid brush selected (EMF), with the null pen selected too, so that fills are the
// brush alone.
void SelectSolidBrush(EmfBuilder& emf, uint32_t colorref);
void SelectSolidBrush(WmfBuilder& wmf, uint32_t colorref);
// A packed DIB (header, then pixels) of 24-bit rows, bottom-up, from top-down B, G, R rows.
std::vector<uint8_t> Dib24(int32_t width, int32_t height,
                           const std::vector<uint32_t>& rgb_top_down);

// Sample metafiles for the fuzz seeds and the demo: a little clip art in each format.
std::vector<uint8_t> SampleEmf();
std::vector<uint8_t> SampleWmf();

}  // namespace pictora::testing
