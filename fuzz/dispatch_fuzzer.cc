// Fuzz target: late-bound calls through the type library, as a hostile script makes them.
// On an object of every class the input calls members by name (real names in random
// letter case, or random names), as methods, property reads or writes, with any number of
// positional arguments of any type and value and sometimes named ones. Every failure must
// be a pictora::Failure; nothing may crash, leak or read outside its memory.
//
// Each input runs in a private folder (the process changes into it for the calls and back
// after them, where libFuzzer writes its corpus): names given as files are relative and
// never hold "/", so nothing outside that folder is read or written, and what a call
// wrote is removed after each input. Resource limits are lowered so that no call can ask
// for more than a few megabytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/limits.h"
#include "component/component.h"
#include "fuzz_input.h"

using namespace pictora;
using namespace pictora::component;

namespace {

constexpr const char* kClasses[] = {"Pictora.Resize", "Pictora.cJpeg", "Pictora.cImage"};
// Files in the private folder that calls may read: a picture, a mask and a PNG.
constexpr const char* kFiles[] = {"source.bmp", "mask.bmp", "mark.png", "missing.jpg",
                                  "",           ".",        ".."};

// A 24-bit BMP of 24 x 16, and a 1x1 PNG (grey, with its checksums).
std::vector<uint8_t> SmallBmp() {
  const int w = 24, h = 16, row = 72;
  std::vector<uint8_t> f(54 + row * h, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B', f[1] = 'M';
  put32(2, static_cast<uint32_t>(f.size())), put32(10, 54), put32(14, 40), put32(18, w),
      put32(22, h);
  f[26] = 1, f[28] = 24;
  for (size_t i = 54; i < f.size(); ++i) f[i] = uint8_t(i * 7);
  return f;
}
const uint8_t kPng[] = {0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 0x0D,
                        'I',  'H', 'D', 'R',  0,    0,    0,    1,    0,    0, 0, 1,
                        8,    0,   0,   0,    0,    0x3A, 0x7E, 0x9B, 0x55, 0, 0, 0,
                        0x0A, 'I', 'D', 'A',  'T',  0x78, 0x9C, 0x63, 0x60, 0, 0, 0,
                        2,    0,   1,   0xE5, 0x27, 0xDE, 0xFC, 0,    0,    0, 0, 'I',
                        'E',  'N', 'D', 0xAE, 0x42, 0x60, 0x82};

struct Folder {
  std::filesystem::path path;
  int home = -1;  // the folder the process started in
  Folder() {
    // The name outlives every object, so the folder can go at exit.
    static char name[] = "/tmp/pictora-fuzz-dispatch-XXXXXX";
    home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (home < 0 || mkdtemp(name) == nullptr || chdir(name) != 0) std::abort();
    path = name;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    });
    const std::vector<uint8_t> bmp = SmallBmp();
    std::ofstream("source.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    std::ofstream("mask.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    std::ofstream("mark.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    SetLimits({uint64_t{1} << 20, uint64_t{8} << 20, 20});
    Leave();
  }
  void Enter() const {
    if (chdir(path.c_str()) != 0) std::abort();
  }
  void Leave() const {
    if (fchdir(home) != 0) std::abort();
  }
  // Everything but the three files above goes.
  void Clean() const {
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      const std::string name = entry.path().filename().string();
      if (name != "source.bmp" && name != "mask.bmp" && name != "mark.png") {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
      }
    }
  }
};

const Folder& folder() {
  static const Folder made;
  return made;
}

// A name: a member's own in random letter case, or random bytes.
std::string MemberName(fuzz::Input& in, const InterfaceInfo& interface_info) {
  if (in.Choice(8) == 0 || interface_info.members.empty()) return in.Bytes(12);
  std::string name(
      interface_info.members[in.Choice(static_cast<uint32_t>(interface_info.members.size()))].name);
  const uint32_t flips = in.U8();
  for (size_t i = 0; i < name.size() && i < 8; ++i) {
    if (flips >> i & 1) name[i] = static_cast<char>(name[i] ^ 0x20);
  }
  return name;
}

// Text without "/": a file name it becomes stays in the private folder.
std::string Text(fuzz::Input& in) {
  std::string text = in.Bytes(24);
  for (char& c : text) {
    if (c == '/') c = '_';
  }
  return text;
}

Variant Value(fuzz::Input& in, const std::vector<ObjectPtr>& objects) {
  switch (in.Choice(12)) {
    case 0:
      return {};
    case 1:
      return Variant::Int16(static_cast<int16_t>(in.U32(2)));
    case 2:
    case 3:
      return Variant::Int32(in.Number());
    case 4:
      return Variant::Double(in.Double());
    case 5:
      return Variant::Single(static_cast<float>(in.Number()) / 4.0f);
    case 6:
      return Variant::Bool(in.U8() & 1);
    case 7:
      return Variant::String(kFiles[in.Choice(std::size(kFiles))]);
    case 8:
      return Variant::String(Text(in));
    case 9:
      return Variant::String(std::to_string(in.Number()));
    case 10: {
      const std::string bytes = in.Bytes(64);
      return Variant::Bytes(ByteArray(std::vector<uint8_t>(bytes.begin(), bytes.end())));
    }
    default:
      return objects.empty()
                 ? Variant()
                 : Variant::Object(objects[in.Choice(static_cast<uint32_t>(objects.size()))]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folder& work = folder();
  work.Enter();
  fuzz::Input in(data, size);
  std::vector<ObjectPtr> objects;
  for (const char* prog_id : kClasses) objects.push_back(CreateObject(prog_id));
  try {
    objects.push_back(LoadPicture("source.bmp"));
  } catch (const Failure&) {
  }
  for (int call = 0; call < 24 && !in.empty(); ++call) {
    const ObjectPtr& object = objects[in.Choice(static_cast<uint32_t>(objects.size()))];
    const std::string name = MemberName(in, object->Interface());
    const MemberKind kind = static_cast<MemberKind>(in.Choice(3));
    std::vector<Variant> positional(in.Choice(9));
    for (Variant& v : positional) v = Value(in, objects);
    std::vector<std::string> names;
    std::vector<NamedArgument> named;
    const uint32_t named_count = in.Choice(4) == 0 ? in.Choice(3) : 0;
    names.reserve(named_count);
    for (uint32_t i = 0; i < named_count; ++i) {
      const auto members = FindMembers(object->Interface(), name);
      if (!members.empty() && !members.front()->params.empty() && in.Choice(4) != 0) {
        const auto& params = members.front()->params;
        names.emplace_back(params[in.Choice(static_cast<uint32_t>(params.size()))].name);
      } else {
        names.push_back(Text(in));
      }
      named.push_back({names.back(), Value(in, objects)});
    }
    try {
      Variant result = Invoke(*object, name, kind, positional, named);
      if (result.type() == VarType::kObject && result.object() && objects.size() < 8)
        objects.push_back(result.object());
    } catch (const Failure&) {
    }
  }
  objects.clear();
  work.Clean();
  work.Leave();
  return 0;
}
