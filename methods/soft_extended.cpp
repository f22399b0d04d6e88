// Double-extended arithmetic in software, rounded once per operation as the x87 does.
// Tested in tests/methods/soft_extended_test.cpp.
#include "methods/soft_extended.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "text/float_format.h"

namespace taxweight::methods {
namespace {

namespace ff = float_format;

constexpr int kBias = 16383;
constexpr int kMaxField = 0x7FFF;
constexpr std::uint16_t kSignBit = 0x8000;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
// Weight of bit 0 of the significand at the smallest exponent: the spacing of
// the denormals, below which nothing is representable.
constexpr int kMinLsb = 1 - kBias - 63;
constexpr int kFloatMinLsb = ff::kMinLsbExponent;

// ISO C++ has no 128-bit integer, so exact products and wide quotients are
// carried in two 64-bit halves.
struct U128 {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;

  friend bool operator==(U128, U128) = default;
  friend bool operator<(U128 a, U128 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
};

U128 add(U128 a, U128 b) {
  const std::uint64_t lo = a.lo + b.lo;
  return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
}

U128 subtract(U128 a, U128 b) {  // a >= b
  return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
}

U128 multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a_lo = a & 0xFFFFFFFF, a_hi = a >> 32;
  const std::uint64_t b_lo = b & 0xFFFFFFFF, b_hi = b >> 32;
  const std::uint64_t low = a_lo * b_lo, cross1 = a_lo * b_hi, cross2 = a_hi * b_lo;
  // Three 32-bit quantities: cannot overflow 64 bits.
  const std::uint64_t middle = (low >> 32) + (cross1 & 0xFFFFFFFF) + (cross2 & 0xFFFFFFFF);
  return {a_hi * b_hi + (cross1 >> 32) + (cross2 >> 32) + (middle >> 32),
          (middle << 32) | (low & 0xFFFFFFFF)};
}

int bit_width(U128 v) {
  return v.hi != 0 ? 64 + static_cast<int>(std::bit_width(v.hi))
                   : static_cast<int>(std::bit_width(v.lo));
}

U128 shift_left(U128 v, int n) {  // 0 <= n < 128
  if (n == 0) return v;
  if (n >= 64) return {v.lo << (n - 64), 0};
  return {(v.hi << n) | (v.lo >> (64 - n)), v.lo << n};
}

U128 shift_right(U128 v, int n) {  // n >= 0
  if (n == 0) return v;
  if (n >= 128) return {};
  if (n >= 64) return {0, v.hi >> (n - 64)};
  return {v.hi >> n, (v.lo >> n) | (v.hi << (64 - n))};
}

bool any_bit_below(U128 v, int n) {  // n >= 0
  if (n >= 128) return v != U128{};
  return shift_left(shift_right(v, n), n) != v;
}

bool bit_at(U128 v, int n) {  // n >= 0
  return n < 128 && (shift_right(v, n).lo & 1) != 0;
}

// Keeps a nonzero trace of the bits shifted out, so that a later rounding
// still knows the value was not exact. Valid as long as at least two bits
// remain between the trace and the rounding position.
U128 shift_right_jamming(U128 v, int n) {
  U128 kept = shift_right(v, n);
  if (any_bit_below(v, n)) kept.lo |= 1;
  return kept;
}

// A finite value sig * 2^lsb.
struct Rounded {
  std::uint64_t sig = 0;
  int lsb = 0;
};

// Rounds sig * 2^lsb to `digits` significant bits, to nearest with ties to
// even, never placing bit 0 below min_lsb: at the bottom of the range the
// precision shrinks (gradual underflow) rather than the exponent growing.
Rounded round_to(U128 sig, int lsb, int digits, int min_lsb) {
  const int target_lsb = std::max(lsb + bit_width(sig) - digits, min_lsb);
  const int shift = target_lsb - lsb;
  if (shift <= 0) return {shift_left(sig, -shift).lo, target_lsb};

  Rounded r{shift_right(sig, shift).lo, target_lsb};
  const bool half = bit_at(sig, shift - 1);
  const bool more = any_bit_below(sig, shift - 1);
  if (half && (more || (r.sig & 1) != 0)) {
    ++r.sig;
    const bool carried_out = digits == 64 ? r.sig == 0 : (r.sig >> digits) != 0;
    if (carried_out) {
      r.sig = std::uint64_t{1} << (digits - 1);
      ++r.lsb;
    }
  }
  return r;
}

enum class Kind { kZero, kFinite, kInfinite, kNaN };

struct Unpacked {
  Kind kind = Kind::kZero;
  bool negative = false;
  std::uint64_t sig = 0;  // value = sig * 2^lsb when finite
  int lsb = 0;
};

Unpacked unpack(SoftExtended x) {
  const int field = x.sign_exponent() & kMaxField;
  const std::uint64_t sig = x.significand();
  Unpacked u{Kind::kFinite, (x.sign_exponent() & kSignBit) != 0, sig, field - kBias - 63};
  if (field == kMaxField) {
    u.kind = sig == kIntegerBit ? Kind::kInfinite : Kind::kNaN;
  } else if (field == 0) {
    // Denormals, and pseudo-denormals with the integer bit set, which the
    // x87 reads at the exponent of the smallest normal.
    u.kind = sig == 0 ? Kind::kZero : Kind::kFinite;
    u.lsb = kMinLsb;
  } else if ((sig & kIntegerBit) == 0) {
    u.kind = Kind::kNaN;  // unnormal: the x87 rejects it as an invalid operand
  }
  return u;
}

// Moves the leading one to bit 63 so that operands align without special cases.
Unpacked normalized(Unpacked u) {
  const int gap = std::countl_zero(u.sig);
  u.sig <<= gap;
  u.lsb -= gap;
  return u;
}

std::uint16_t sign_of(bool negative) { return negative ? kSignBit : 0; }

SoftExtended zero(bool negative) { return SoftExtended::from_bits(sign_of(negative), 0); }

SoftExtended infinity(bool negative) {
  return SoftExtended::from_bits(static_cast<std::uint16_t>(sign_of(negative) | kMaxField),
                                 kIntegerBit);
}

// The x87 "indefinite", the NaN every invalid operation delivers.
SoftExtended invalid() {
  return SoftExtended::from_bits(static_cast<std::uint16_t>(kSignBit | kMaxField),
                                 kIntegerBit | kQuietBit);
}

SoftExtended pack(bool negative, Rounded r) {
  if (r.sig == 0) return zero(negative);
  // Without the integer bit the value is a denormal and r.lsb is kMinLsb.
  const int field = (r.sig & kIntegerBit) != 0 ? r.lsb + 63 + kBias : 0;
  if (field >= kMaxField) return infinity(negative);
  return SoftExtended::from_bits(static_cast<std::uint16_t>(sign_of(negative) | field), r.sig);
}

// The single rounding of an exact (or jammed) intermediate result.
SoftExtended finish(bool negative, U128 sig, int lsb) {
  if (sig == U128{}) return zero(negative);
  return pack(negative, round_to(sig, lsb, 64, kMinLsb));
}

SoftExtended finish(const Unpacked& u) { return finish(u.negative, U128{0, u.sig}, u.lsb); }

bool magnitude_less(const Unpacked& a, const Unpacked& b) {  // both normalized
  return a.lsb != b.lsb ? a.lsb < b.lsb : a.sig < b.sig;
}

SoftExtended add_nonzero(Unpacked x, Unpacked y) {
  x = normalized(x);
  y = normalized(y);
  if (magnitude_less(x, y)) std::swap(x, y);
  // Leading bit at 126 leaves room for the carry; the 63 bits below the
  // rounding position keep a jammed trace well clear of it.
  const U128 big{x.sig >> 1, x.sig << 63};
  const U128 small = shift_right_jamming(U128{y.sig >> 1, y.sig << 63}, x.lsb - y.lsb);
  const U128 sum = x.negative == y.negative ? add(big, small) : subtract(big, small);
  if (sum == U128{}) return zero(false);  // exact cancellation is +0 when rounding to nearest
  return finish(x.negative, sum, x.lsb - 63);
}

// floor(n * 2^66 / d) with a nonzero remainder jammed into bit 0. With both
// operands normalized the quotient has at least 66 bits: 64, the rounding bit
// and one to hold the trace.
U128 divide(std::uint64_t n, std::uint64_t d) {
  U128 quotient;
  std::uint64_t rest = n;
  for (int i = 0; i <= 66; ++i) {
    bool carry = false;
    if (i > 0) {
      carry = (rest & kIntegerBit) != 0;
      rest <<= 1;
    }
    const bool digit = carry || rest >= d;
    if (digit) rest -= d;  // wraps back below d when carry was set
    quotient = shift_left(quotient, 1);
    quotient.lo |= digit ? 1 : 0;
  }
  if (rest != 0) quotient.lo |= 1;
  return quotient;
}

struct Root {
  std::uint64_t root = 0;
  U128 rest;  // m - root^2, at most 2 * root
};

// Integer square root, two bits of m at a time.
Root square_root(U128 m) {
  Root r;
  for (int i = 63; i >= 0; --i) {
    r.rest = shift_left(r.rest, 2);
    r.rest.lo |= shift_right(m, 2 * i).lo & 3;
    const U128 trial = add(shift_left(U128{0, r.root}, 2), U128{0, 1});
    r.root <<= 1;
    if (!(r.rest < trial)) {
      r.rest = subtract(r.rest, trial);
      r.root |= 1;
    }
  }
  return r;
}

float pack_float(bool negative, Rounded r) {
  std::uint32_t bits = negative ? ff::kSignBit : 0u;
  if (r.sig != 0) {
    // Below 2^23 the value is a float subnormal and r.lsb is kFloatMinLsb.
    const int field = (r.sig >> ff::kFractionBits) != 0 ? r.lsb + ff::kFractionShift : 0;
    if (field >= static_cast<int>(ff::kExponentField)) {
      bits |= ff::kInfinityBits;
    } else {
      bits |= (static_cast<std::uint32_t>(field) << ff::kFractionBits) |
              static_cast<std::uint32_t>(r.sig & ff::kFractionMask);
    }
  }
  return std::bit_cast<float>(bits);
}

}  // namespace

SoftExtended::SoftExtended(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits & ff::kSignBit) != 0;
  const int field = static_cast<int>((bits >> ff::kFractionBits) & ff::kExponentField);
  const std::uint32_t fraction = bits & ff::kFractionMask;
  if (field == static_cast<int>(ff::kExponentField)) {
    *this = fraction == 0 ? infinity(negative) : invalid();
  } else if (field == 0) {
    *this = finish(negative, U128{0, fraction}, kFloatMinLsb);
  } else {
    *this = finish(negative, U128{0, fraction | ff::kHiddenBit}, field - ff::kFractionShift);
  }
}

SoftExtended::SoftExtended(std::int32_t value) {
  const std::int64_t wide = value;  // -INT32_MIN fits here
  *this = finish(wide < 0, U128{0, static_cast<std::uint64_t>(wide < 0 ? -wide : wide)}, 0);
}

SoftExtended SoftExtended::from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  SoftExtended x;
  x.sign_exponent_ = sign_exponent;
  x.significand_ = significand;
  return x;
}

float SoftExtended::to_float() const {
  const Unpacked u = unpack(*this);
  switch (u.kind) {
    case Kind::kNaN: return std::numeric_limits<float>::quiet_NaN();
    case Kind::kInfinite:
      return u.negative ? -std::numeric_limits<float>::infinity()
                        : std::numeric_limits<float>::infinity();
    case Kind::kZero: return u.negative ? -0.0f : 0.0f;
    case Kind::kFinite: break;
  }
  return pack_float(u.negative,
                    round_to(U128{0, u.sig}, u.lsb, ff::kSignificandBits, kFloatMinLsb));
}

SoftExtended operator+(SoftExtended a, SoftExtended b) {
  const Unpacked x = unpack(a), y = unpack(b);
  if (x.kind == Kind::kNaN || y.kind == Kind::kNaN) return invalid();
  if (x.kind == Kind::kInfinite || y.kind == Kind::kInfinite) {
    if (x.kind == y.kind && x.negative != y.negative) return invalid();
    return infinity(x.kind == Kind::kInfinite ? x.negative : y.negative);
  }
  if (x.kind == Kind::kZero && y.kind == Kind::kZero) return zero(x.negative && y.negative);
  // Through finish, so that a pseudo-denormal comes out in its normal encoding.
  if (y.kind == Kind::kZero) return finish(x);
  if (x.kind == Kind::kZero) return finish(y);
  return add_nonzero(x, y);
}

SoftExtended operator-(SoftExtended a, SoftExtended b) { return a + -b; }

SoftExtended operator*(SoftExtended a, SoftExtended b) {
  const Unpacked x = unpack(a), y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kNaN || y.kind == Kind::kNaN) return invalid();
  if (x.kind == Kind::kInfinite || y.kind == Kind::kInfinite) {
    if (x.kind == Kind::kZero || y.kind == Kind::kZero) return invalid();
    return infinity(negative);
  }
  if (x.kind == Kind::kZero || y.kind == Kind::kZero) return zero(negative);
  return finish(negative, multiply(x.sig, y.sig), x.lsb + y.lsb);
}

SoftExtended operator/(SoftExtended a, SoftExtended b) {
  const Unpacked x = unpack(a), y = unpack(b);
  const bool negative = x.negative != y.negative;
  if (x.kind == Kind::kNaN || y.kind == Kind::kNaN) return invalid();
  if (x.kind == y.kind && (x.kind == Kind::kInfinite || x.kind == Kind::kZero)) return invalid();
  if (x.kind == Kind::kInfinite || y.kind == Kind::kZero) return infinity(negative);
  if (x.kind == Kind::kZero || y.kind == Kind::kInfinite) return zero(negative);
  const Unpacked n = normalized(x), d = normalized(y);
  return finish(negative, divide(n.sig, d.sig), n.lsb - d.lsb - 66);
}

SoftExtended SoftExtended::operator-() const {
  return from_bits(static_cast<std::uint16_t>(sign_exponent_ ^ kSignBit), significand_);
}

SoftExtended sqrt(SoftExtended a) {
  const Unpacked x = unpack(a);
  if (x.kind == Kind::kNaN) return invalid();
  if (x.kind == Kind::kZero) return zero(x.negative);  // sqrt(-0) is -0
  if (x.negative) return invalid();
  if (x.kind == Kind::kInfinite) return infinity(false);
  // Widen to 127 or 128 bits with an even exponent, so the root has 64 bits
  // and the exponent halves exactly.
  const Unpacked n = normalized(x);
  const int widen = (n.lsb & 1) != 0 ? 63 : 64;
  const Root r = square_root(shift_left(U128{0, n.sig}, widen));
  // A square root of a 64-bit significand is never exactly halfway, so the
  // rest only has to say whether the true root lies past root + 1/2, which
  // is when rest > root. Below that, truncating is already the rounding.
  constexpr std::uint64_t kPastHalf = std::uint64_t{3} << 62;
  const std::uint64_t fraction = U128{0, r.root} < r.rest ? kPastHalf : 0;
  return finish(false, U128{r.root, fraction}, (n.lsb - widen) / 2 - 64);
}

SoftExtended abs(SoftExtended a) {
  return SoftExtended::from_bits(static_cast<std::uint16_t>(a.sign_exponent() & ~kSignBit),
                                 a.significand());
}

}  // namespace taxweight::methods
