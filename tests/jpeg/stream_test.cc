// The layout of whole streams: segments, frame and scan headers, comments, failures.
#include <gtest/gtest.h>

#include "encode_helper.h"
#include "jpeg/encoder_state.h"
#include "jpeg/segments.h"

namespace pictora::jpeg {
namespace {

using testing::FailureNumberOf;
using testing::FailureTextOf;
using Bytes = std::vector<uint8_t>;

// One marker with its payload; the start and end markers hold just their two bytes.
struct Segment {
  uint8_t marker;
  Bytes bytes;              // the whole segment from FF on; for SOS the header only
  size_t entropy_size = 0;  // for SOS: the coded bytes after the header
};

// Splits a stream into its segments, skipping over the coded data of each scan.
std::vector<Segment> Segments(const Bytes& s) {
  std::vector<Segment> out;
  size_t at = 0;
  while (at + 1 < s.size()) {
    EXPECT_EQ(s[at], 0xFF) << at;
    const uint8_t marker = s[at + 1];
    // SOI and EOI carry no length field, so they must be handled before the length is read.
    if (marker == 0xD8 || marker == 0xD9) {
      out.push_back({marker, {s.begin() + at, s.begin() + at + 2}});
      at += 2;
      if (marker == 0xD9) break;
      continue;
    }
    // The length is big-endian and counts its own two bytes but not the marker, so a segment spans
    // 2 + length: the JFIF length of 16 makes 18 bytes.
    const size_t length = size_t(s[at + 2]) * 256 + s[at + 3];
    out.push_back({marker, {s.begin() + at, s.begin() + at + 2 + length}});
    at += 2 + length;
    // Coded data has no length of its own. FF 00 inside it stands for a plain FF byte, so the data
    // ends at the first FF followed by something other than 00.
    if (marker == 0xDA) {
      const size_t start = at;
      while (!(s[at] == 0xFF && s[at + 1] != 0x00)) ++at;
      out.back().entropy_size = at - start;
    }
  }
  // The loop stops at EOI, so bytes left after it show up here.
  EXPECT_EQ(at, s.size());
  return out;
}

// Samples a random picture into the encoder and returns its stream. The encoder keeps the sampled
// planes, so a caller can save again or disturb them afterwards.
Bytes Encode(cJpeg& encoder, int width, int height, uint32_t seed = 1) {
  testing::SamplePicture(encoder, testing::RandomPicture(width, height, seed));
  ByteArray a = encoder.SaveBinary();
  Bytes v = a.vector();
  EXPECT_GE(v.size(), 4u);
  EXPECT_EQ((Bytes{v.end() - 4, v.end()}), (Bytes{0xFF, 0xD9, 0, 0}));
  // SaveBinary puts two zero bytes after EOI; without them the stream ends where Segments expects
  // it to.
  v.resize(v.size() - 2);
  return v;
}

std::string Markers(const std::vector<Segment>& segments) {
  std::string out;
  for (const Segment& s : segments) {
    // Two hex digits, a space and the terminator fill the four chars exactly.
    char text[4];
    std::snprintf(text, sizeof text, "%02X ", s.marker);
    out += text;
  }
  return out;
}

TEST(StreamLayout, DefaultFactors) {
  cJpeg encoder;
  const auto segments = Segments(Encode(encoder, 16, 16));
  // The tests below index segments by this order: two quantisation tables, the frame, four Huffman
  // tables, then a single scan for all three components.
  EXPECT_EQ(Markers(segments), "D8 E0 FE DB DB C0 C4 C4 C4 C4 DA D9 ");
  EXPECT_EQ(segments[1].bytes,
            (Bytes{0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));
  const std::string credit(segments[2].bytes.begin() + 4, segments[2].bytes.end());
  EXPECT_EQ(credit,
            "JPEG Encoder Class\r\nPictora JPEG encoder by the Pictora developers "
            "<encoder@pictora.invalid>\r\nSource: published with the Pictora component");
  // Length 0x43 is 67: two length bytes, one byte for precision and table id, and 64 entries. The
  // 8 and 6 that follow are the first entries at the default quality 75.
  EXPECT_EQ((Bytes{segments[3].bytes.begin(), segments[3].bytes.begin() + 7}),
            (Bytes{0xFF, 0xDB, 0, 0x43, 0, 8, 6}));
  EXPECT_EQ((Bytes{segments[4].bytes.begin(), segments[4].bytes.begin() + 7}),
            (Bytes{0xFF, 0xDB, 0, 0x43, 1, 9, 10}));
  // Length 0x11 is 8 + 3 * 3. Each component takes an id, its factors packed as h and v nibbles,
  // and a quantisation table: 01 22 00 is component 1 at 2x2 with table 0.
  EXPECT_EQ(segments[5].bytes, (Bytes{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03,
                                      0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01}));
  // The high nibble is the class (0 for DC, 1 for AC) and the low one the table id, so both
  // luminance tables come before the chrominance ones.
  const uint8_t classes[] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(segments[6 + i].bytes[4], classes[i]);
  EXPECT_EQ(segments[10].bytes, (Bytes{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03,
                                       0x11, 0x00, 0x3F, 0x00}));
}

TEST(StreamLayout, GreyAndFullSizeFactors) {
  cJpeg grey;
  grey.SetSamplingFrequencies(1, 1, 0, 0, 0, 0);
  auto segments = Segments(Encode(grey, 20, 11));
  // Grey drops the second quantisation table and two Huffman tables, which moves the frame to
  // index 4 and the scan to index 7.
  EXPECT_EQ(Markers(segments), "D8 E0 FE DB C0 C4 C4 DA D9 ");
  // Height comes before width in the frame header: 11, then 20.
  EXPECT_EQ(segments[4].bytes, (Bytes{0xFF, 0xC0, 0, 11, 8, 0, 11, 0, 20, 1, 1, 0x11, 0}));
  EXPECT_EQ(segments[7].bytes, (Bytes{0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0x3F, 0}));

  cJpeg full;
  full.SetSamplingFrequencies(4, 4, 4, 4, 4, 4);
  segments = Segments(Encode(full, 20, 11));
  EXPECT_EQ(Markers(segments), "D8 E0 FE DB DB C0 C4 C4 C4 C4 DA DA DA D9 ");
  // The first ten bytes are marker, length, precision, height, width and component count; the
  // component entries start after them.
  EXPECT_EQ((Bytes{segments[5].bytes.begin() + 10, segments[5].bytes.end()}),
            (Bytes{1, 0x44, 0, 2, 0x44, 1, 3, 0x44, 1}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(segments[10 + i].bytes,
              (Bytes{0xFF, 0xDA, 0, 8, 1, uint8_t(i + 1), uint8_t(i ? 0x11 : 0), 0, 0x3F, 0}));
    EXPECT_GT(segments[10 + i].entropy_size, 0u);
  }
}

TEST(StreamLayout, GroupingsWriteTheirScans) {
  struct Case {
    int f[6];
    std::vector<Bytes> scans;  // component ids and selectors of each SOS
  } cases[] = {
      {{4, 4, 1, 1, 1, 1}, {{1, 0x00}, {2, 0x11, 3, 0x11}}},
      {{3, 3, 1, 1, 1, 1}, {{1, 0x00, 2, 0x11}, {3, 0x11}}},
  };
  for (const Case& c : cases) {
    cJpeg encoder;
    encoder.SetSamplingFrequencies(c.f[0], c.f[1], c.f[2], c.f[3], c.f[4], c.f[5]);
    std::vector<Bytes> scans;
    for (const Segment& s : Segments(Encode(encoder, 37, 29))) {
      // Skips marker, length and component count in front, and the three closing bytes 00 3F 00,
      // which are the same for each baseline scan.
      if (s.marker == 0xDA) scans.push_back({s.bytes.begin() + 5, s.bytes.end() - 3});
    }
    EXPECT_EQ(scans, c.scans) << c.f[0];
  }
}

TEST(StreamLayout, UserCommentIsOneBytePerCharacter) {
  cJpeg encoder;
  encoder.SetComment("caf\xC3\xA9");  // é is U+00E9: one byte E9
  auto segments = Segments(Encode(encoder, 8, 8));
  // Length 6 is two length bytes plus four characters, although the UTF-8 text took five bytes.
  // The credit comment still follows as a segment of its own.
  EXPECT_EQ(segments[2].bytes, (Bytes{0xFF, 0xFE, 0, 6, 'c', 'a', 'f', 0xE9}));
  EXPECT_EQ(segments[3].marker, 0xFE);

  encoder.SetComment("\xE4\xB8\xAD");  // U+4E2D has no one-byte code
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 6);
  // 65,533 characters plus the two length bytes make 65,535, the most a 16-bit length can hold.
  // One more is accepted by SetComment and fails only on saving.
  encoder.SetComment(std::string(65533, 'a'));
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 0);
  encoder.SetComment(std::string(65534, 'a'));
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 6);
}

TEST(StreamLayout, MissingOrStalePlanesAreRefused) {
  cJpeg encoder;
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 9);  // never sampled
  Encode(encoder, 9, 9);
  // Planes are laid out for the factors they were sampled with, so setting factors discards them
  // and the picture must be sampled again.
  encoder.SetSamplingFrequencies(1, 1, 1, 1, 1, 1);  // planes gone
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 9);
  Encode(encoder, 9, 9);
  cJpegInternals::Of(encoder).width = 40;  // a frame size the planes were not made for
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 9);
  Encode(encoder, 9, 9);
  CodedPlane& chroma = cJpegInternals::Of(encoder).set.components[2].plane;
  // The plane keeps its dimensions but has lost its blocks, so comparing sizes alone would not
  // notice it.
  chroma.Start(chroma.blocks_across(), chroma.blocks_down());  // a sampling cut short
  EXPECT_EQ(FailureNumberOf([&] { encoder.SaveBinary(); }), 9);
}

TEST(StreamLayout, SegmentGuards) {
  OutputBuffer out;
  QuantTable wide;
  wide.entries.fill(1);
  wide.entries[63] = 256;  // would need 16-bit entries
  EXPECT_EQ(FailureTextOf([&] { WriteQuantTable(out, wide, 0); }),
            "1:Illegal precission in Quantization Table");
  const std::vector<Component> grey(1);
  EXPECT_EQ(FailureNumberOf([&] { WriteFrameHeader(out, kSOF0, 8, 65536, 10, grey); }), 6);
  EXPECT_EQ(FailureNumberOf([&] { WriteFrameHeader(out, kSOF0, 8, 10, 65536, grey); }), 6);
  // The guards run before the first byte goes out, so the buffer is still usable for the next
  // header.
  EXPECT_EQ(out.position(), 0u);  // nothing written by a refused segment
  WriteFrameHeader(out, kSOF0, 8, 65535, 1, grey);
  EXPECT_EQ(out.Take(), (Bytes{0xFF, 0xC0, 0, 11, 8, 0, 1, 0xFF, 0xFF, 1, 0, 0x11, 0}));
}

TEST(StreamLayout, SavesRepeatAndKeepTheirQuantisation) {
  cJpeg encoder;
  const Bytes first = Encode(encoder, 23, 17, 5);
  ByteArray again = encoder.SaveBinary();
  // Saving does not use up the planes: a second save gives the same bytes.
  EXPECT_EQ(Bytes(again.vector().begin(), again.vector().end() - 2), first);
  // Planes keep the quantisation of their sampling; a later Quality changes only the DQT.
  encoder.SetQuality(20);
  Bytes later = Bytes(encoder.SaveBinary().vector());
  later.resize(later.size() - 2);
  const auto a = Segments(first), b = Segments(later);
  EXPECT_NE(a[3].bytes, b[3].bytes);
  EXPECT_EQ(a.back().bytes, b.back().bytes);
  // The last segment is EOI and the one before it the scan. Its size is unchanged because the
  // planes were not quantised again.
  EXPECT_EQ(a[a.size() - 2].entropy_size, b[b.size() - 2].entropy_size);
}

}  // namespace
}  // namespace pictora::jpeg
