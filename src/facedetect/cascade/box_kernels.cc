/*
 * Scores a stage by reading each feature's box sums from an integral image, binning the normalised
 * value and adding up table entries. EntryOfPairs prepares the corners and extents for one
 * rotation, and StoreEntry or PackEntry writes them as offsets for a fixed pitch or as one
 * pitch-free word. StageScore later reads them back in feature order through StoredEntries or
 * PackedEntries and hands them to BoxKernel. Both sides take their corners from AnchorOf, so
 * entries made for one rotation must be scored with that same rotation.
 */
#include "facedetect/cascade/box_kernels.h"

#include <algorithm>

namespace lumiset {
namespace {

// The corner of a box from which a kernel extends it. From a right corner the extents point back
// along the row, and from a bottom one up the column; a box read so has the sign of their product.
// The quarter turns read some kinds backwards, so that the added part still comes first.
struct Anchor {
  bool right = false;
  bool bottom = false;
};

// A quarter turn to the left puts the left half at the bottom, so kLeftAndRight is read from the
// bottom right upwards to meet its added half first. A turn to the right does the same to
// kTopAndBottom, whose top half ends up on the right. In a chequer either quarter turn moves the
// added quarters to the top right and bottom left, hence the top right anchor.
constexpr Anchor AnchorOf(BoxKind kind, FaceRotation rotation) {
  switch (rotation) {
    case kUpsideDown:
      return {true, true};
    case kTurnedLeft:
      if (kind == BoxKind::kChequer) return {true, false};
      return kind == BoxKind::kLeftAndRight ? Anchor{true, true} : Anchor{};
    case kTurnedRight:
      if (kind == BoxKind::kChequer) return {true, false};
      return kind == BoxKind::kTopAndBottom ? Anchor{true, true} : Anchor{};
    default:
      return {};
  }
}

// Whether a feature's parts lie side by side in the turned window, rather than one above another.
constexpr bool SideBySide(BoxKind kind, FaceRotation rotation) {
  // Chequers and both kinds of twins come out as false here, but their formulas do not use the
  // answer.
  const bool upright = kind == BoxKind::kLeftAndRight || kind == BoxKind::kMiddleColumn ||
                       kind == BoxKind::kEndThirdColumn || kind == BoxKind::kEndQuarterColumn;
  const bool quarter_turn = rotation == kTurnedLeft || rotation == kTurnedRight;
  return upright != quarter_turn;
}

Point CornerOf(const Rect& box, Anchor anchor) {
  // Right and bottom are exclusive edges, so they index the integral directly, without subtracting
  // 1.
  return {anchor.right ? box.right : box.left, anchor.bottom ? box.bottom : box.top};
}

// Packed words: extents in the top bits; one corner in 10 bits a coordinate, or two in 5.
constexpr int kExtentBits = 5, kAcrossShift = 20, kDownShift = 25;
constexpr int kWideBits = 10, kNarrowBits = 5;
constexpr uint32_t Field(uint32_t word, int shift, int bits) {
  return word >> shift & ((1u << bits) - 1);
}

// Box sums of an integral, which wrap around at the width of its entries.
template <FaceRotation kRotation, typename Sum>
class BoxKernel {
 public:
  explicit BoxKernel(const Sum* origin) : origin_(origin) {}

  // Turns the runtime kind into a template argument, so that anchor, direction and weight are
  // constants inside each formula.
  uint32_t Value(BoxKind kind, const BoxEntry::Words& entry) const {
    switch (kind) {
      case BoxKind::kLeftAndRight:
        return Value<BoxKind::kLeftAndRight>(entry);
      case BoxKind::kTopAndBottom:
        return Value<BoxKind::kTopAndBottom>(entry);
      case BoxKind::kMiddleColumn:
        return Value<BoxKind::kMiddleColumn>(entry);
      case BoxKind::kMiddleRow:
        return Value<BoxKind::kMiddleRow>(entry);
      case BoxKind::kChequer:
        return Value<BoxKind::kChequer>(entry);
      case BoxKind::kTwins:
        return Value<BoxKind::kTwins>(entry);
      case BoxKind::kTransposed:
        return Value<BoxKind::kTransposed>(entry);
      case BoxKind::kEndThirdColumn:
        return Value<BoxKind::kEndThirdColumn>(entry);
      case BoxKind::kEndThirdRow:
        return Value<BoxKind::kEndThirdRow>(entry);
      case BoxKind::kEndQuarterColumn:
        return Value<BoxKind::kEndQuarterColumn>(entry);
      case BoxKind::kEndQuarterRow:
        return Value<BoxKind::kEndQuarterRow>(entry);
    }
    return 0;
  }

 private:
  // The value is formed unsigned, so that it wraps around as the integral does.
  template <BoxKind kKind>
  uint32_t Value(const BoxEntry::Words& entry) const {
    constexpr Anchor kAnchor = AnchorOf(kKind, kRotation);
    constexpr bool kSideBySide = SideBySide(kKind, kRotation);
    constexpr uint32_t kWeight = AddedWeight(kKind);
    // The subtracted box is as many parts long as the added part weighs: three thirds, the three
    // quarters of a rest, or four quarters. A flat area therefore cancels.
    constexpr int32_t kParts = AddedWeight(kKind);  // of a whole that the weighted part balances
    const int32_t o = entry.corner, o2 = entry.second_corner;
    // Extents read from a right or bottom corner are negative. If both are, the two signs cancel
    // and the box sum stays positive.
    const int32_t a = kAnchor.right ? -entry.across : entry.across;
    const int32_t b = kAnchor.bottom ? -entry.down : entry.down;
    const int32_t next = kSideBySide ? a : b;  // from one part to the next
    const auto whole = [&](int32_t corner) {
      return kSideBySide ? Box(corner, kParts * a, b) : Box(corner, a, kParts * b);
    };
    switch (kKind) {
      case BoxKind::kLeftAndRight:
      case BoxKind::kTopAndBottom:
        return Box(o, a, b) - Box(o + next, a, b);
      case BoxKind::kMiddleColumn:
      case BoxKind::kMiddleRow:
        // The entry's corner is that of the whole, and the middle part starts one part further on,
        // so one corner is enough.
        return kWeight * Box(o + next, a, b) - whole(o);
      case BoxKind::kChequer: {
        // From the top right corner only the across extent is negative, which negates each box.
        // Multiplying by ~0u, which is -1 modulo 2^32, restores the sign.
        constexpr uint32_t kSign = kAnchor.right == kAnchor.bottom ? 1 : ~0u;
        return kSign * (Box(o, a, b) - Box(o + a, a, b) - Box(o + b, a, b) + Box(o + a + b, a, b));
      }
      case BoxKind::kTwins:
        return Box(o2, a, b) - Box(o, a, b);
      case BoxKind::kTransposed: {
        const int32_t a2 = kAnchor.right ? -entry.second_across : entry.second_across;
        const int32_t b2 = kAnchor.bottom ? -entry.second_down : entry.second_down;
        return Box(o2, a2, b2) - Box(o, a, b);
      }
      default:  // one end part against the whole, or against the rest
        // The end part needs a corner of its own because it may be the first or the last part, and
        // its edge was rounded separately.
        return kWeight * Box(o2, a, b) - whole(o);
    }
  }

  uint32_t Box(int32_t corner, int32_t across, int32_t down) const {
    const Sum* p = origin_ + corner;
    // The cast undoes a wrap inside a 16-bit integral. With entries 0, 65000, 0 and 464, the last
    // being 66000 wrapped, the difference is -64536, which becomes the true sum of 1000.
    return static_cast<Sum>(p[0] - p[across] - p[down] + p[across + down]);
  }

  const Sum* origin_;
};

struct StoredEntries {
  const int32_t* words;

  // Advances by the length of this kind's entry, so features must be taken in the order in which
  // they were stored. Words that a kind does not have stay 0.
  BoxEntry::Words Next(BoxKind kind) {
    const int count = EntryWords(kind);
    BoxEntry::Words entry = {words[0], words[1], words[2]};
    if (count > 3) entry.second_corner = words[3];
    if (count > 4) entry.second_across = words[4], entry.second_down = words[5];
    words += count;
    return entry;
  }
};

struct PackedEntries {
  const uint32_t* words;
  int pitch;

  // Offsets are formed only here, so the same words serve integrals of different pitches.
  BoxEntry::Words Next(BoxKind kind) { return UnpackEntry(kind, *words++).At(pitch); }
};

template <FaceRotation kRotation, typename Sum, typename Entries>
int32_t StageScore(std::span<const FeatureA> features, Entries entries, int32_t norm,
                   const Sum* origin) {
  const BoxKernel<kRotation, Sum> kernel(origin);
  int32_t score = 0;
  for (const FeatureA& feature : features) {
    // The wrapped sum is read as signed, since a feature's value can be negative. Under a norm of
    // 0, as flat windows get, every value falls into the bin of value 0.
    const auto value = int32_t(kernel.Value(feature.shape.kind, entries.Next(feature.shape.kind)));
    score += LoadFromBlob<int16_t>(feature.table, feature.binning.Bin(value, norm));
  }
  return score;
}

}  // namespace

// The pairs must already be turned in their window. Only a chequer reads a second pair.
BoxEntry EntryOfPairs(BoxKind kind, const BoxPair* pairs, FaceRotation rotation) {
  const Anchor anchor = AnchorOf(kind, rotation);
  const Rect added = pairs[0].added.ToRect(), subtracted = pairs[0].subtracted.ToRect();
  switch (kind) {
    case BoxKind::kLeftAndRight:
    case BoxKind::kTopAndBottom:
      return {CornerOf(added, anchor), added.size()};
    case BoxKind::kMiddleColumn:
    case BoxKind::kMiddleRow:
      // The whole gives the corner but the middle part gives the size, as the kernel multiplies
      // the extent itself.
      return {CornerOf(subtracted, anchor), added.size()};
    case BoxKind::kChequer: {
      // Of the two added quarters, the one in the corner that the kernel starts from.
      const Rect other = pairs[1].added.ToRect();
      // Picks the leftmost added quarter for a left anchor and the rightmost for a right one. In a
      // 20-pixel chequer turned left, the added quarters start at (0, 10) and (10, 0); the second
      // is chosen, with its corner at (20, 0).
      const bool first = (added.left < other.left) != anchor.right;
      return {CornerOf(first ? added : other, anchor), added.size()};
    }
    case BoxKind::kTransposed:
      // The subtracted box comes first and the added one second, matching Box(o2) - Box(o) in the
      // kernel.
      return {CornerOf(subtracted, anchor), subtracted.size(), CornerOf(added, anchor),
              added.size()};
    default:
      return {CornerOf(subtracted, anchor), added.size(), CornerOf(added, anchor)};
  }
}

// The order of the values is the one in which StoredEntries::Next reads them. Shorter entries are
// prefixes of the longest.
int32_t* StoreEntry(BoxKind kind, const BoxEntry& entry, int pitch, int32_t* words) {
  const BoxEntry::Words all = entry.At(pitch);
  const int32_t values[] = {all.corner,        all.across,        all.down,
                            all.second_corner, all.second_across, all.second_down};
  return std::copy_n(values, EntryWords(kind), words);
}

// Fields are joined without masking, so a coordinate or extent too large for its bits would spill
// into its neighbour. Two-corner kinds allow at most 31 for each.
uint32_t PackEntry(BoxKind kind, const BoxEntry& entry) {
  const uint32_t extents = uint32_t(entry.part.width) << kAcrossShift | uint32_t(entry.part.height)
                                                                            << kDownShift;
  if (EntryWords(kind) == 3) {
    return uint32_t(entry.corner.x) | uint32_t(entry.corner.y) << kWideBits | extents;
  }
  // Both x coordinates come first, then both y coordinates, which is why UnpackEntry pairs fields
  // 0 and 2, and 1 and 3.
  return uint32_t(entry.corner.x) | uint32_t(entry.second_corner.x) << kNarrowBits |
         uint32_t(entry.corner.y) << 2 * kNarrowBits |
         uint32_t(entry.second_corner.y) << 3 * kNarrowBits | extents;
}

BoxEntry UnpackEntry(BoxKind kind, uint32_t word) {
  const Size part = {int(Field(word, kAcrossShift, kExtentBits)),
                     int(Field(word, kDownShift, kExtentBits))};
  if (EntryWords(kind) == 3) {
    return {{int(Field(word, 0, kWideBits)), int(Field(word, kWideBits, kWideBits))}, part};
  }
  const auto coordinate = [&](int index) {
    return int(Field(word, index * kNarrowBits, kNarrowBits));
  };
  // Filled in for every kind with two corners, though only the formula for kTransposed reads it.
  return {{coordinate(0), coordinate(2)},
          part,
          {coordinate(1), coordinate(3)},
          {part.height, part.width}};
}

// The four kernels differ only in the rotation fixed at compile time. `entries` must come from
// EntryOfPairs with the same rotation, stored at the pitch of the integral behind `origin`.
int32_t FaceDetect_StageScoreA_R1(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin) {
  return StageScore<kUpright>(features, StoredEntries{entries}, norm, origin);
}

int32_t FaceDetect_StageScoreA_R2(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin) {
  return StageScore<kTurnedLeft>(features, StoredEntries{entries}, norm, origin);
}

int32_t FaceDetect_StageScoreA_R3(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin) {
  return StageScore<kTurnedRight>(features, StoredEntries{entries}, norm, origin);
}

int32_t FaceDetect_StageScoreA_R4(std::span<const FeatureA> features, const int32_t* entries,
                                  int32_t norm, const uint32_t* origin) {
  return StageScore<kUpsideDown>(features, StoredEntries{entries}, norm, origin);
}

// The rotation is resolved once per stage, outside the feature loop. It must be the one that the
// words were packed for, since a word does not record it.
int32_t StagePackedA(FaceRotation rotation, std::span<const FeatureA> features,
                     const uint32_t* words, int pitch, int32_t norm, const uint16_t* origin) {
  const PackedEntries entries = {words, pitch};
  switch (rotation) {
    case kTurnedLeft:
      return StageScore<kTurnedLeft>(features, entries, norm, origin);
    case kTurnedRight:
      return StageScore<kTurnedRight>(features, entries, norm, origin);
    case kUpsideDown:
      return StageScore<kUpsideDown>(features, entries, norm, origin);
    default:
      return StageScore<kUpright>(features, entries, norm, origin);
  }
}

int32_t FaceDetect_StagePackedA512(FaceRotation rotation, std::span<const FeatureA> features,
                                   const uint32_t* words, int32_t norm, const uint16_t* origin) {
  return StagePackedA(rotation, features, words, FaceWindowEntry::kPitch, norm, origin);
}

int32_t FaceDetect_StagePackedA256(FaceRotation rotation, std::span<const FeatureA> features,
                                   const uint32_t* words, int32_t norm, const uint16_t* origin) {
  return StagePackedA(rotation, features, words, FaceWindowEntry::kNarrowPitch, norm, origin);
}

}  // namespace lumiset
