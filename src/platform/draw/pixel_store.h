// Where a bitmap's pixels are, and what it takes to reach them. A store is in one of four
// states, kept under one lock:
//
//   kPending  a deferred source of its own will make the pixels; nothing is decoded yet.
//   kShared   it reads another store's source, which holds the pixels where they lie.
//   kOwned    the pixels are in memory of its own (decoded, or made blank).
//   kFailed   the pixels could not be made and never will be (failure() tells why).
//
// Every reach for the pixels is one of four operations, and the table below is the whole
// of what each does in each state (kTransitions spells it out for the tests):
//
//   state     Read                 Write(kPart)       Write(kWhole)   DecodeInto         ShareFrom
//   kPending  resident rows: stays;  decode: kOwned    blank memory:   into the caller's   a
//   resident
//             else decode: kOwned    (or kFailed)      kOwned          rows: stays (a      source:
//             (or kFailed)                                             failed decode:      kShared
//   kShared   the shared rows:       copy of them:     blank memory:   kFailed)            kShared
//             stays                  kOwned            kOwned
//   kOwned    own memory           own memory          own memory      refused             refused
//   kFailed   nothing              nothing             nothing         refused             refused
//
// Write(kWhole) is for a caller that writes every pixel before it reads any, so that
// nothing a decode would make could still be seen. "Blank memory" and "decode" take memory
// under the bitmap limit as it stands then, failing as memory that runs out.
//
// The store knows nothing of bitmaps or handles: whoever holds it also holds the bitmap
// lock that decides who may write (exclusive) or read (shared) the rows handed out; the
// store's own lock only orders the state changes of readers that run at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/zeroed_memory.h"
#include "platform/bitmap_pixels.h"
#include "platform/pixels.h"

namespace pictora::gdi::draw {

class PixelStore {
 public:
  enum class State : uint8_t { kPending, kShared, kOwned, kFailed };
  enum class Coverage : uint8_t { kPart, kWhole };

  // The rows the store holds: `width` x `height` pixels, `stride` bytes apart, in the
  // given row order; `bgr24` when they are 24-bit B, G, R (the only layout a deferred
  // source decodes or keeps resident).
  struct Shape {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t stride = 0;
    bool top_down = false;
    bool bgr24 = false;
    uint64_t bytes() const { return uint64_t{stride} * static_cast<uint64_t>(height); }
    bool operator==(const Shape&) const = default;
  };

  // What Read gives: the store's own rows (`bits`), or a source's resident rows
  // (`resident`, valid while `keep` lives); neither when the pixels cannot be made.
  struct ReadRows {
    const uint8_t* bits = nullptr;
    std::optional<pixels::ConstPixelView> resident;
    std::shared_ptr<const void> keep;
  };

  explicit PixelStore(const Shape& shape) : shape_(shape) {}
  PixelStore(const PixelStore&) = delete;
  PixelStore& operator=(const PixelStore&) = delete;

  // Blank memory of its own (kOwned); false, with the store left as it was, when memory
  // runs out or the bitmap limit forbids it.
  bool MakeBlank();
  // A source that makes the pixels on first touch (kPending).
  void MakePending(std::unique_ptr<DeferredPixels> source);

  State state() const { return state_.load(std::memory_order_acquire); }
  // kPending or kShared: nothing of its own made yet.
  bool undecoded() const {
    const State s = state();
    return s == State::kPending || s == State::kShared;
  }
  PixelsFailure failure() const { return failure_.load(std::memory_order_acquire); }
  // The pixels can be had without asking the source again: the store owns them, or its
  // source has made them once (whole, reduced or in part, into someone else's rows) or
  // shown them where they lie, and makes the same pixels on every call. A pending store
  // that nothing has read yet is not vouched for, nor a failed one.
  bool vouched() const {
    const State s = state();
    return s == State::kOwned || s == State::kShared ||
           (s == State::kPending && source_answered_.load(std::memory_order_acquire));
  }
  const Shape& shape() const { return shape_; }

  ReadRows Read();
  // The store's own rows, ready to be written; nullptr when they cannot be made.
  uint8_t* Write(Coverage coverage);
  // Runs `decode` on the still undecoded source, into rows the caller owns; the store
  // stays undecoded. `decode` returns true when done, false when the data cannot be
  // decoded (the store then fails, since its own decode would fail the same way), nothing
  // when the source cannot do what is asked (nothing changes). Running out of memory
  // (std::bad_alloc) fails the store. False unless `decode` ran and returned true.
  using Decode = std::function<std::optional<bool>(DeferredPixels&)>;
  bool DecodeInto(const Decode& decode);
  // Makes this still undecoded store a second reader of `from`'s source, where that holds
  // its pixels where they lie in the shape both share (this store's own pending pixels are
  // dropped: the caller covers all of them). False, with nothing changed, otherwise.
  bool ShareFrom(PixelStore& from);

 private:
  uint8_t* MakeOwnedLocked(bool decode);
  void FailLocked(PixelsFailure failure);
  std::shared_ptr<DeferredPixels> SourceIfUndecoded();
  std::optional<pixels::ConstPixelView> ResidentRows(const DeferredPixels& source) const;

  const Shape shape_;
  std::mutex mutex_;  // orders state changes; held while a decode runs
  std::atomic<State> state_{State::kOwned};
  std::atomic<PixelsFailure> failure_{PixelsFailure::kNone};
  std::atomic<bool> source_answered_{false};  // the pending source made or showed its pixels
  ZeroedBytes bits_;                          // kOwned only
  std::shared_ptr<DeferredPixels> source_;    // kPending and kShared only
};

// One line of the table above, as the tests run it: the operation in `from`, the state it
// leaves, how many decodes of the source it ran, and whether it took memory of its own.
enum class StoreOperation : uint8_t { kRead, kWritePart, kWriteWhole, kDecodeInto, kShareFrom };
enum class SourceKind : uint8_t { kDecodes, kResident, kBroken };
struct StoreTransition {
  PixelStore::State from;
  SourceKind source;
  StoreOperation operation;
  PixelStore::State to;
  int decodes;
  bool owns_memory;
};

inline constexpr StoreTransition kTransitions[] = {
    {PixelStore::State::kPending, SourceKind::kDecodes, StoreOperation::kRead,
     PixelStore::State::kOwned, 1, true},
    {PixelStore::State::kPending, SourceKind::kResident, StoreOperation::kRead,
     PixelStore::State::kPending, 0, false},
    {PixelStore::State::kPending, SourceKind::kBroken, StoreOperation::kRead,
     PixelStore::State::kFailed, 1, false},
    {PixelStore::State::kPending, SourceKind::kDecodes, StoreOperation::kWritePart,
     PixelStore::State::kOwned, 1, true},
    {PixelStore::State::kPending, SourceKind::kResident, StoreOperation::kWritePart,
     PixelStore::State::kOwned, 1, true},
    {PixelStore::State::kPending, SourceKind::kBroken, StoreOperation::kWritePart,
     PixelStore::State::kFailed, 1, false},
    {PixelStore::State::kPending, SourceKind::kBroken, StoreOperation::kWriteWhole,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kPending, SourceKind::kDecodes, StoreOperation::kDecodeInto,
     PixelStore::State::kPending, 1, false},
    {PixelStore::State::kPending, SourceKind::kBroken, StoreOperation::kDecodeInto,
     PixelStore::State::kFailed, 1, false},
    {PixelStore::State::kPending, SourceKind::kDecodes, StoreOperation::kShareFrom,
     PixelStore::State::kShared, 0, false},
    {PixelStore::State::kShared, SourceKind::kResident, StoreOperation::kRead,
     PixelStore::State::kShared, 0, false},
    {PixelStore::State::kShared, SourceKind::kResident, StoreOperation::kWritePart,
     PixelStore::State::kOwned, 1, true},
    {PixelStore::State::kShared, SourceKind::kResident, StoreOperation::kWriteWhole,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kShared, SourceKind::kResident, StoreOperation::kDecodeInto,
     PixelStore::State::kShared, 1, false},
    {PixelStore::State::kShared, SourceKind::kResident, StoreOperation::kShareFrom,
     PixelStore::State::kShared, 0, false},
    {PixelStore::State::kOwned, SourceKind::kDecodes, StoreOperation::kRead,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kOwned, SourceKind::kDecodes, StoreOperation::kWritePart,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kOwned, SourceKind::kDecodes, StoreOperation::kWriteWhole,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kOwned, SourceKind::kDecodes, StoreOperation::kDecodeInto,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kOwned, SourceKind::kDecodes, StoreOperation::kShareFrom,
     PixelStore::State::kOwned, 0, true},
    {PixelStore::State::kFailed, SourceKind::kBroken, StoreOperation::kRead,
     PixelStore::State::kFailed, 0, false},
    {PixelStore::State::kFailed, SourceKind::kBroken, StoreOperation::kWritePart,
     PixelStore::State::kFailed, 0, false},
    {PixelStore::State::kFailed, SourceKind::kBroken, StoreOperation::kWriteWhole,
     PixelStore::State::kFailed, 0, false},
    {PixelStore::State::kFailed, SourceKind::kBroken, StoreOperation::kDecodeInto,
     PixelStore::State::kFailed, 0, false},
    {PixelStore::State::kFailed, SourceKind::kBroken, StoreOperation::kShareFrom,
     PixelStore::State::kFailed, 0, false},
};

}  // namespace pictora::gdi::draw
