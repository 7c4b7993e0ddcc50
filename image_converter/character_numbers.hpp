// The one numbering of characters: distinct characters numbered in order of
// first appearance, after those of a tileset (which keep their numbers, a
// repeated one found by its first number); with mirroring, a unit that
// equals one before it mirrored takes that one's number and mirror bits. A
// unit is one character, or the pair (top, bottom) of an 8 x 16 object,
// numbered by its top one, which is even. Built on `KeyIndex`, which also
// counts distinct characters and numbers metatile blocks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "hardware.hpp"

namespace key_hashing {

inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Odd multipliers: the top bits of each product depend on every bit of
// its word, and the index takes the top bits.
constexpr uint64_t k0 = 0x9E3779B97F4A7C15u, k1 = 0xC2B2AE3D27D4EB4Fu, k2 = 0x165667B19E3779F9u,
                   k3 = 0xD6E8FEB86659FD93u;

/// One character (16 bytes): its two halves mixed by multiplication.
inline uint64_t hash16(const uint8_t* key) { return load64(key) * k0 ^ load64(key + 8) * k1; }

inline uint64_t hash32(const uint8_t* key) {
  return hash16(key) ^ load64(key + 16) * k2 ^ load64(key + 24) * k3;
}

/// Any width: word by word, each mixed into all before it, so that keys
/// with the same words in another order differ.
inline uint64_t hash_any(const uint8_t* key, size_t width) {
  uint64_t h = k2;
  size_t i = 0;
  for (; i + 8 <= width; i += 8) h = (h ^ load64(key + i)) * k0;
  uint64_t tail = 0;
  std::memcpy(&tail, key + i, width - i);
  return (h ^ tail ^ width) * k1;
}

}  // namespace key_hashing

/// Where each stored key (a character, a pair of them, a block of map
/// entries) is found by its bytes. Open addressing over a power of two
/// slots, each holding a key's 32-bit handle plus 1 (0 is an empty slot,
/// so that a new table is zeroed memory), kept at most half full (doubled
/// as keys come), so that a search meets an empty slot after about two
/// probes, whatever the keys. The index holds no key: the
/// caller keeps them and `key_at(handle)` says where one is. `Width` is
/// the keys' bytes, fixed at compile time for the searches that run once a
/// cell, or 0 for a width given at run time.
template <size_t Width = 0>
class KeyIndex {
 public:
  static constexpr uint32_t absent = UINT32_MAX;

  /// Room for `expected` keys before the first doubling; `width` counts
  /// only when `Width` is 0.
  explicit KeyIndex(size_t expected, size_t width = Width) : width_(Width ? Width : width) {
    size_t bits = 4;
    while (bits < 32 && (size_t(1) << bits) < 2 * expected) ++bits;
    resize(bits);
  }

  size_t width() const { return Width ? Width : width_; }
  size_t size() const { return stored_; }

  uint64_t hash(const uint8_t* key) const {
    if (width() == 16) return key_hashing::hash16(key);
    if (width() == 32) return key_hashing::hash32(key);
    return key_hashing::hash_any(key, width());
  }

  /// The handle of the stored key equal to `key` (whose hash is `h`), or
  /// `absent`; `slot` is where it belongs either way.
  template <typename KeyAt>
  uint32_t find(const uint8_t* key, uint64_t h, KeyAt key_at, size_t& slot) const {
    for (slot = size_t(h >> shift_);; slot = (slot + 1) & mask_) {
      const uint32_t handle = slots_[slot] - 1;  // an empty slot's wraps to `absent`
      if (handle == absent || same(key_at(handle), key)) return handle;
    }
  }
  template <typename KeyAt>
  uint32_t find(const uint8_t* key, KeyAt key_at) const {
    size_t slot;
    return find(key, hash(key), key_at, slot);
  }

  /// Stores `handle` at `slot`, where `find` found its key missing.
  template <typename KeyAt>
  void add(size_t slot, uint32_t handle, KeyAt key_at) {
    slots_[slot] = handle + 1;
    if (++stored_ > half_) [[unlikely]]
      grow(key_at);
  }

  /// Stores each of the 16-byte keys laid one after another from `key` to
  /// `end` in `base`, unless an equal key is stored, with its offset in
  /// `base` as its handle: the search and the add of `find` and `add` in
  /// one loop, with the table's fields held in locals between doublings,
  /// for the count of a picture's cells.
  void add_run(const uint8_t* base, const uint8_t* key, const uint8_t* end)
    requires(Width == 16)
  {
    using key_hashing::load64;
    // A slot holds the offset plus 1: the address less 1, as a number.
    const uintptr_t base_less_1 = reinterpret_cast<uintptr_t>(base) - 1;
    while (key != end) {
      uint32_t* const slots = slots_.get();
      const size_t mask = mask_;
      const unsigned shift = unsigned(shift_);
      size_t room = half_ - stored_;
      for (; key != end; key += 16) {
        const uint64_t low = load64(key), high = load64(key + 8);
        size_t slot = size_t((low * key_hashing::k0 ^ high * key_hashing::k1) >> shift);
        uint32_t held;
        while ((held = slots[slot]) != 0) {
          const uint8_t* stored = reinterpret_cast<const uint8_t*>(base_less_1 + held);
          if (((load64(stored) ^ low) | (load64(stored + 8) ^ high)) == 0) break;
          slot = (slot + 1) & mask;
        }
        if (held == 0) {
          if (room == 0) [[unlikely]]
            break;
          slots[slot] = uint32_t(reinterpret_cast<uintptr_t>(key) - base_less_1);
          --room;
        }
      }
      stored_ = half_ - room;
      if (key == end) break;
      // A new key and no room for it: the doubled table has.
      const auto key_at = [base](uint32_t offset) { return base + offset; };
      grow(key_at);
      size_t slot;
      find(key, hash(key), key_at, slot);
      add(slot, uint32_t(key - base), key_at);
      key += 16;
    }
  }

  /// The handle of the key stored equal to `key`, or, when there is none,
  /// `absent` after storing `handle` for it (whose key must be at hand for
  /// `key_at` from now on).
  template <typename KeyAt>
  uint32_t find_or_add(const uint8_t* key, uint32_t handle, KeyAt key_at) {
    size_t slot;
    const uint32_t found = find(key, hash(key), key_at, slot);
    if (found == absent) add(slot, handle, key_at);
    return found;
  }

 private:
  bool same(const uint8_t* a, const uint8_t* b) const {
    using key_hashing::load64;
    if (width() == 16) return ((load64(a) ^ load64(b)) | (load64(a + 8) ^ load64(b + 8))) == 0;
    return std::memcmp(a, b, width()) == 0;
  }
  void resize(size_t bits) {
    const size_t count = size_t(1) << bits;
    slots_.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
    if (!slots_) throw std::bad_alloc();
    mask_ = count - 1;
    half_ = count / 2;
    shift_ = 64 - bits;
  }
  template <typename KeyAt>
  [[gnu::noinline]] void grow(KeyAt key_at) {
    const Slots old = std::move(slots_);
    const size_t old_count = mask_ + 1;
    resize(64 - shift_ + 1);
    for (size_t k = 0; k < old_count; ++k) {
      if (old[k] == 0) continue;
      size_t slot = size_t(hash(key_at(old[k] - 1)) >> shift_);
      while (slots_[slot] != 0) slot = (slot + 1) & mask_;
      slots_[slot] = old[k];
    }
  }

  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  using Slots = std::unique_ptr<uint32_t[], Free>;

  size_t width_;
  Slots slots_;
  size_t mask_ = 0, half_ = 0;  // slots - 1, and the most keys before doubling
  size_t shift_ = 64;           // 64 - log2(slots): a hash's top bits index
  size_t stored_ = 0;
};

/// How many characters fit, as the hardware numbers them: the limits the
/// numbering's callers check, which a target's description sets.
struct CharacterRoom {
  uint32_t numbers = 256;  // character numbers in all, those below the base included
  uint32_t bank = 256;     // characters a bank: a number past it is the next bank's
};
constexpr CharacterRoom room_of(const HardwareTarget& hardware) {
  return CharacterRoom{hardware.character_room(), hardware.characters_per_bank};
}
/// VRAM's two banks of a Game Boy Color.
constexpr CharacterRoom colour_room = room_of(hardware::colour_background);

class CharacterNumbers {
 public:
  /// One or two characters of 16 bytes; the second stays zero for one.
  using Unit = std::array<uint8_t, 32>;

  /// `expected`: the characters that usually fit (the font's room), for
  /// which the index has room from the start.
  CharacterNumbers(bool pairs, bool flip, std::span<const uint8_t> tileset, size_t expected = 256,
                   const AttributeBits& mirrors = hardware::colour_background.attributes);

  /// The number of the unit's (first) character and the mirror bits (of
  /// the target's attributes) that show it as `unit`; a new
  /// unit is added to the font.
  std::pair<uint32_t, uint8_t> add(const Unit& unit);

  /// The number of the unmirrored unit at `unit` (16 or 32 bytes), added
  /// when new while the font holds fewer than `most` characters; `absent`
  /// when it is new and the font is full.
  uint32_t number_within(const uint8_t* unit, size_t most) {
    size_t slot;
    const uint64_t h = pairs_ ? key_hashing::hash32(unit) : key_hashing::hash16(unit);
    const uint32_t found = index_.find(unit, h, key_at(), slot);
    if (found != absent) return found;
    if (characters() >= most) return absent;
    return append(unit, slot);
  }
  static constexpr uint32_t absent = KeyIndex<>::absent;

  /// Appends the unit at `unit` as a character of its own, equal to one
  /// before it or not (every cell kept in place); its number. The index is
  /// left as it is: no later unit is looked up then.
  uint32_t append_own(const uint8_t* unit) {
    const uint32_t number = uint32_t(characters());
    font_.insert(font_.end(), unit, unit + index_.width());
    return number;
  }

  /// The characters so far, 16 bytes each, in number order.
  std::vector<uint8_t>& font() { return font_; }
  size_t characters() const { return font_.size() / 16; }

 private:
  // A unit's bytes by its number (of its first character).
  struct KeyAt {
    const uint8_t* font;
    const uint8_t* operator()(uint32_t number) const { return font + 16 * size_t(number); }
  };
  KeyAt key_at() const { return KeyAt{font_.data()}; }
  uint32_t append(const uint8_t* unit, size_t slot) {
    const uint32_t number = uint32_t(characters());
    font_.insert(font_.end(), unit, unit + index_.width());
    index_.add(slot, number, key_at());
    return number;
  }

  bool pairs_, flip_;
  uint8_t mirror_bits_[3];  // left to right, top to bottom, both
  std::vector<uint8_t> font_;
  KeyIndex<> index_;
};
