/*
 * Builds small EMF, WMF and 24-bit DIB byte arrays in memory for tests to load. Each metafile
 * builder opens a libUEMF writer on a temporary file, takes records through Add, and on Finish
 * reads the file back and removes it. Records land in the order added, so a pen or brush must be
 * created and selected before the shape that uses it. Finish ends a builder's use, since it frees
 * the track that Add writes to.
 */
#include "platform/picture/metafile_fixtures.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pictora::testing {
namespace {

// libUEMF's writers write a file: a fresh one under the temporary folder.
std::string TempPath() {
  // mkstemp replaces the X's in place and creates the file, so the string must be writable. The
  // descriptor is closed because the writers reopen the file by its path.
  std::string pattern = (std::filesystem::temp_directory_path() / "pictora-mf-XXXXXX").string();
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("no temporary file");
  close(fd);
  return pattern;
}

std::vector<uint8_t> ReadAndRemove(const std::string& path) {
  std::vector<uint8_t> bytes;
  {
    // The inner scope closes the stream before the file is removed. A file that does not open
    // gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(path);
  return bytes;
}

}  // namespace

U_RECTL Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return U_RECTL{left, top, right, bottom};
}

U_RECT16 Rect16(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  return U_RECT16{left, top, right, bottom};
}

EmfBuilder::EmfBuilder(int32_t width, int32_t height) : path_(TempPath()) {
  if (emf_start(path_.c_str(), 1 << 16, 1 << 16, &track_) != 0 ||
      emf_htable_create(128, 128, &handles_) != 0)
    throw std::runtime_error("libUEMF writer");
  // Bounds are inclusive pixels, hence the -1; the frame is in hundredths of a millimetre at 96
  // dpi, so 240 pixels give 240 * 2540 / 96 = 6350. The device size passed below agrees: 960
  // pixels over 254 mm is 96 per inch.
  const U_RECTL bounds = Rect(0, 0, width - 1, height - 1);
  const U_RECTL frame = Rect(0, 0, width * 2540 / 96, height * 2540 / 96);
  Add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(960, 960), sizel_set(254, 254),
                      0));
}

// After Finish the track is already null and the file gone, so only the handle table is left to
// free; the error_code overload keeps a missing file from throwing.
EmfBuilder::~EmfBuilder() {
  if (track_ != nullptr) emf_free(&track_);
  if (handles_ != nullptr) emf_htable_free(&handles_);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

// Takes ownership of the record: the final 1 makes libUEMF free it once appended. Null, which a
// failed record constructor returns, throws here.
EmfBuilder& EmfBuilder::Add(char* record) {
  if (record == nullptr || emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), track_, 1) != 0)
    throw std::runtime_error("libUEMF record");
  return *this;
}

std::vector<uint8_t> EmfBuilder::Finish() {
  Add(U_EMREOF_set(0, nullptr, track_));
  if (emf_finish(track_, handles_) != 0) throw std::runtime_error("libUEMF finish");
  emf_free(&track_);
  return ReadAndRemove(path_);
}

WmfBuilder::WmfBuilder(int32_t width, int32_t height, uint16_t units_per_inch) : path_(TempPath()) {
  if (wmf_start(path_.c_str(), 1 << 16, 1 << 16, &track_) != 0 ||
      wmf_htable_create(128, 128, &handles_) != 0)
    throw std::runtime_error("libUEMF writer");
  // Size in inches: 2400 units at 1440 per inch is about 1.67. Zero units per inch means no
  // placeable header, and the divisor 1 only avoids dividing by zero.
  U_PAIRF size{static_cast<float>(width) / (units_per_inch ? units_per_inch : 1),
               static_cast<float>(height) / (units_per_inch ? units_per_inch : 1)};
  char* header = U_WMRHEADER_set(units_per_inch ? &size : nullptr, units_per_inch);
  if (header == nullptr ||
      wmf_header_append(reinterpret_cast<U_METARECORD*>(header), track_, 1) != 0)
    throw std::runtime_error("libUEMF header");
}

WmfBuilder::~WmfBuilder() {
  if (track_ != nullptr) wmf_free(&track_);
  if (handles_ != nullptr) wmf_htable_free(&handles_);
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

WmfBuilder& WmfBuilder::Add(char* record) {
  if (record == nullptr || wmf_append(reinterpret_cast<U_METARECORD*>(record), track_, 1) != 0)
    throw std::runtime_error("libUEMF record");
  return *this;
}

std::vector<uint8_t> WmfBuilder::Finish() {
  Add(U_WMREOF_set());
  if (wmf_finish(track_) != 0) throw std::runtime_error("libUEMF finish");
  wmf_free(&track_);
  return ReadAndRemove(path_);
}

// The colour is 0x00BBGGRR, so 0x3070E0 is red E0, green 70, blue 30. The null pen leaves later
// shapes without an outline.
void SelectSolidBrush(EmfBuilder& emf, uint32_t colorref) {
  uint32_t brush = 0;
  const U_COLORREF c =
      colorref3_set(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
  emf.Add(createbrushindirect_set(&brush, emf.handles(), logbrush_set(U_BS_SOLID, c, 0)));
  emf.Add(selectobject_set(brush, emf.handles()));
  emf.Add(selectobject_set(U_NULL_PEN, emf.handles()));
}

void SelectSolidBrush(WmfBuilder& wmf, uint32_t colorref) {
  uint32_t brush = 0, pen = 0;
  const U_COLORREF c =
      colorref3_set(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
  wmf.Add(wcreatebrushindirect_set(&brush, wmf.handles(), U_WLOGBRUSH_set(U_BS_SOLID, c, 0)));
  wmf.Add(wselectobject_set(brush, wmf.handles()));
  // WMF has no stock objects, so the null pen is created like any other.
  wmf.Add(wcreatepenindirect_set(&pen, wmf.handles(), U_PEN_set(U_PS_NULL, 1, c)));
  wmf.Add(wselectobject_set(pen, wmf.handles()));
}

std::vector<uint8_t> Dib24(int32_t width, int32_t height, const std::vector<uint32_t>& rgb) {
  // Rows are padded to four bytes: width 5 needs 15 and takes 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> dib(40 + stride * height, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 40, 4), put(4, static_cast<uint32_t>(width), 4), put(8, static_cast<uint32_t>(height), 4);
  put(12, 1, 2), put(14, 24, 2), put(20, static_cast<uint32_t>(stride * height), 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * width + x];
      // A positive height means bottom-up rows, so the first input row is stored last. Input here
      // is 0xRRGGBB, the reverse of the brush colours, and must hold width * height entries.
      uint8_t* p = dib.data() + 40 + static_cast<size_t>(height - 1 - y) * stride + 3 * x;
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
    }
  }
  return dib;
}

std::vector<uint8_t> SampleEmf() {
  EmfBuilder emf(240, 144);
  SelectSolidBrush(emf, 0x3070E0);
  emf.Add(U_EMRELLIPSE_set(Rect(20, 20, 140, 124)));
  SelectSolidBrush(emf, 0x40A040);
  emf.Add(U_EMRPIE_set(Rect(100, 30, 220, 130), point32_set(220, 80), point32_set(160, 30)));
  uint32_t pen = 0;
  emf.Add(createpen_set(&pen, emf.handles(),
                        logpen_set(U_PS_SOLID, point32_set(4, 4), colorref3_set(30, 30, 120))));
  // Replaces the null pen, without which the polyline would not show.
  emf.Add(selectobject_set(pen, emf.handles()));
  const U_POINTL zigzag[] = {{10, 130}, {60, 100}, {110, 130}, {160, 100}, {230, 130}};
  emf.Add(U_EMRPOLYLINE_set(Rect(10, 100, 230, 130), 5, zigzag));
  return emf.Finish();
}

std::vector<uint8_t> SampleWmf() {
  WmfBuilder wmf(2400, 1440, 1440);
  wmf.Add(U_WMRSETWINDOWORG_set(point16_set(0, 0)));
  // The window extent equals the header size, so shapes are placed in the same 1440-per-inch
  // units.
  wmf.Add(U_WMRSETWINDOWEXT_set(point16_set(2400, 1440)));
  SelectSolidBrush(wmf, 0x2090F0);
  wmf.Add(U_WMRRECTANGLE_set(Rect16(200, 200, 1200, 1200)));
  SelectSolidBrush(wmf, 0xC04080);
  wmf.Add(U_WMRELLIPSE_set(Rect16(900, 300, 2200, 1300)));
  return wmf.Finish();
}

}  // namespace pictora::testing
