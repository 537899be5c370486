#include "platform/draw/pixel_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/bitmap_pixels.h"

namespace pictora::gdi::draw {
namespace {

constexpr int32_t kW = 5, kH = 3;
constexpr uint32_t kStride = 16;  // 5 pixels of 3 bytes, padded to 4
constexpr uint8_t kByte = 0x5A;   // every byte the source makes

PixelStore::Shape TestShape() { return PixelStore::Shape{kW, kH, kStride, false, true}; }

// A source that counts its decodes: it fills every byte, keeps its rows resident, or fails.
class CountingSource : public DeferredPixels {
 public:
  CountingSource(SourceKind kind, std::atomic<int>* decodes) : kind_(kind), decodes_(decodes) {
    rows_.assign(kStride * kH, kByte);
  }
  bool Decode(uint8_t* bits, uint32_t stride) override {
    ++*decodes_;
    if (kind_ == SourceKind::kBroken) return false;
    for (int32_t y = 0; y < kH; ++y) std::memset(bits + y * stride, kByte, 3 * kW);
    return true;
  }
  std::optional<pixels::ConstPixelView> ResidentView() const override {
    if (kind_ != SourceKind::kResident) return std::nullopt;
    return pixels::ConstPixelView::BottomUp(rows_.data(), kW, kH, kStride,
                                            pixels::PixelFormat::kBgr24);
  }

 private:
  SourceKind kind_;
  std::atomic<int>* decodes_;
  std::vector<uint8_t> rows_;
};

// A store in `state` whose source (where it has one) is of `kind`; `other` holds the
// store it shares with, and the resident store that kShareFrom shares.
struct StoreSetup {
  std::atomic<int> decodes{0};
  std::atomic<int> other_decodes{0};
  std::unique_ptr<PixelStore> other;
  std::unique_ptr<PixelStore> store;
};

void Prepare(StoreSetup* s, PixelStore::State state, SourceKind kind) {
  s->other = std::make_unique<PixelStore>(TestShape());
  s->other->MakePending(std::make_unique<CountingSource>(SourceKind::kResident, &s->decodes));
  s->store = std::make_unique<PixelStore>(TestShape());
  s->store->MakePending(std::make_unique<CountingSource>(kind, &s->decodes));
  switch (state) {
    case PixelStore::State::kPending:
      break;
    case PixelStore::State::kShared:
      ASSERT_TRUE(s->store->ShareFrom(*s->other));
      break;
    case PixelStore::State::kOwned:
      ASSERT_NE(s->store->Write(PixelStore::Coverage::kPart), nullptr);
      break;
    case PixelStore::State::kFailed:
      ASSERT_EQ(s->store->Write(PixelStore::Coverage::kPart), nullptr);
      break;
  }
  ASSERT_EQ(s->store->state(), state);
  s->decodes = 0;
}

// Runs `operation` and checks what it hands out against the state it leaves.
void RunOperation(PixelStore& store, PixelStore& other, StoreOperation operation,
                  bool* handed_out) {
  std::vector<uint8_t> rows(kStride * kH, 0);
  switch (operation) {
    case StoreOperation::kRead: {
      const PixelStore::ReadRows r = store.Read();
      *handed_out = r.bits != nullptr || r.resident.has_value();
      if (r.bits != nullptr) {
        EXPECT_EQ(r.bits[0], kByte);
      }
      if (r.resident) {
        EXPECT_EQ(r.resident->top[0], kByte);
      }
      break;
    }
    case StoreOperation::kWritePart:
    case StoreOperation::kWriteWhole:
      *handed_out = store.Write(operation == StoreOperation::kWritePart
                                    ? PixelStore::Coverage::kPart
                                    : PixelStore::Coverage::kWhole) != nullptr;
      break;
    case StoreOperation::kDecodeInto:
      *handed_out = store.DecodeInto([&](DeferredPixels& source) -> std::optional<bool> {
        return source.Decode(rows.data(), kStride);
      });
      if (*handed_out) {
        EXPECT_EQ(rows[0], kByte);
      }
      break;
    case StoreOperation::kShareFrom:
      *handed_out = store.ShareFrom(other);
      break;
  }
}

// Every line of the table, each on stores of its own in a thread of its own, all at once:
// the state left, the decodes run, and whether the store owns memory afterwards.
TEST(PixelStoreTable, EveryTransitionAsTheTableSays) {
  constexpr size_t n = std::size(kTransitions);
  std::vector<StoreSetup> setups(n);
  for (size_t i = 0; i < n; ++i) {
    Prepare(&setups[i], kTransitions[i].from, kTransitions[i].source);
  }
  std::vector<char> handed(n, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      bool out = false;
      RunOperation(*setups[i].store, *setups[i].other, kTransitions[i].operation, &out);
      handed[i] = out;
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < n; ++i) {
    const StoreTransition& t = kTransitions[i];
    SCOPED_TRACE(testing::Message() << "line " << i);
    PixelStore& store = *setups[i].store;
    EXPECT_EQ(store.state(), t.to);
    EXPECT_EQ(setups[i].decodes.load(), t.decodes);
    const bool owns = store.state() == PixelStore::State::kOwned;
    EXPECT_EQ(owns, t.owns_memory);
    EXPECT_EQ(store.failure() != PixelsFailure::kNone, t.to == PixelStore::State::kFailed);
    // Whatever the operation asked of the source, the source has answered unless it failed.
    EXPECT_EQ(store.vouched(), t.to != PixelStore::State::kFailed);
    const bool refused =
        t.from == PixelStore::State::kFailed ||
        (t.from == PixelStore::State::kOwned && (t.operation == StoreOperation::kDecodeInto ||
                                                 t.operation == StoreOperation::kShareFrom)) ||
        (t.to == PixelStore::State::kFailed);
    EXPECT_EQ(handed[i] != 0, !refused);
  }
}

// A pending store is vouched for once its source has made or shown its pixels, not before,
// and not by a decode the source cannot make.
TEST(PixelStore, VouchedForOnceTheSourceHasAnswered) {
  std::atomic<int> decodes{0};
  PixelStore store(TestShape());
  store.MakePending(std::make_unique<CountingSource>(SourceKind::kDecodes, &decodes));
  EXPECT_FALSE(store.vouched());
  EXPECT_FALSE(store.DecodeInto([](DeferredPixels&) { return std::optional<bool>(); }));
  EXPECT_FALSE(store.vouched());
  std::vector<uint8_t> rows(kStride * kH);
  EXPECT_TRUE(store.DecodeInto([&](DeferredPixels& source) -> std::optional<bool> {
    return source.Decode(rows.data(), kStride);
  }));
  EXPECT_TRUE(store.vouched());
  EXPECT_EQ(store.state(), PixelStore::State::kPending);
  store.MakePending(std::make_unique<CountingSource>(SourceKind::kDecodes, &decodes));
  EXPECT_FALSE(store.vouched());  // a new source has answered nothing
}

// Readers that run at once on one store: a resident source is read where it lies by all of
// them and never decoded; any other is decoded exactly once, whoever comes first.
TEST(PixelStoreTable, ConcurrentReadersDecodeOnce) {
  for (SourceKind kind : {SourceKind::kResident, SourceKind::kDecodes}) {
    std::atomic<int> decodes{0};
    PixelStore store(TestShape());
    store.MakePending(std::make_unique<CountingSource>(kind, &decodes));
    PixelStore sharer(TestShape());
    sharer.MakePending(std::make_unique<CountingSource>(SourceKind::kDecodes, &decodes));
    std::vector<std::thread> threads;
    std::atomic<int> seen{0};
    for (int i = 0; i < 8; ++i) {
      threads.emplace_back([&, i] {
        if (i == 0) sharer.ShareFrom(store);
        const PixelStore::ReadRows r = store.Read();
        const uint8_t* first = r.resident ? r.resident->top : r.bits;
        if (first != nullptr && *first == kByte) ++seen;
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(seen.load(), 8);
    EXPECT_EQ(decodes.load(), kind == SourceKind::kResident ? 0 : 1);
    EXPECT_EQ(store.state(), kind == SourceKind::kResident ? PixelStore::State::kPending
                                                           : PixelStore::State::kOwned);
  }
}

}  // namespace
}  // namespace pictora::gdi::draw
