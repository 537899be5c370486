// Thumbnails through Resize. With "--once SOURCE TARGET spic|binary" it makes one
// 200-pixel-wide thumbnail and exits (a whole process to time beside the peer tools);
// otherwise it runs as a Google Benchmark on the file named by
// PICTORA_BENCH_SOURCE.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "facade/resize.h"

namespace {

using pictora::facade::BinaryResult;
using pictora::facade::Resize;

// Each call builds its own Resize and loads the source again, so a benchmark iteration times the
// load and the file write as well as the scaling.
bool MakeThumbnail(const std::string& source, const std::string& target, bool binary) {
  Resize resize;
  resize.LoadSoucePic(source);
  if (!binary) return resize.OutputSpic(target, 200, 0, 1) == 1;
  const BinaryResult result = resize.OutputBinary(200, 0, 1);
  if (result.kind != BinaryResult::Kind::kBytes) return false;
  std::ofstream out(target, std::ios::binary);
  out.write(reinterpret_cast<const char*>(result.bytes.data()),
            static_cast<std::streamsize>(result.bytes.size()));
  // An open that failed also ends up here as false, since writing to a failed stream leaves it
  // failed.
  return static_cast<bool>(out);
}

// MakeThumbnail takes a std::string, which must not be built from a null pointer, so an unset
// variable becomes an empty path.
const char* BenchSource() {
  const char* source = std::getenv("PICTORA_BENCH_SOURCE");
  return source != nullptr ? source : "";
}

void BM_Thumbnail(benchmark::State& state, bool binary) {
  const std::string target =
      binary ? "/tmp/pictora-bench-binary.jpg" : "/tmp/pictora-bench-spic.jpg";
  for (auto _ : state) {
    if (!MakeThumbnail(BenchSource(), target, binary)) {
      state.SkipWithError("set PICTORA_BENCH_SOURCE to a picture file");
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_Thumbnail, OutputSpic, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Thumbnail, OutputBinary, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Five counts the program name, the flag and its three operands; with any other count the
  // arguments go to Google Benchmark.
  if (argc == 5 && std::strcmp(argv[1], "--once") == 0) {
    // Any last word but "binary" selects OutputSpic.
    const bool binary = std::strcmp(argv[4], "binary") == 0;
    if (MakeThumbnail(argv[2], argv[3], binary)) return 0;
    std::fprintf(stderr, "thumbnail failed\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
