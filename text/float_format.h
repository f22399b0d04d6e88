// The single-precision format (IEEE 754 binary32), its fields named once.
#pragma once

#include <cstdint>

namespace taxweight::float_format {

inline constexpr int kFractionBits = 23;                    // stored significand bits
inline constexpr int kSignificandBits = kFractionBits + 1;  // with the hidden bit
inline constexpr int kExponentBias = 127;
inline constexpr std::uint32_t kFractionMask = (std::uint32_t{1} << kFractionBits) - 1;
inline constexpr std::uint32_t kHiddenBit = std::uint32_t{1} << kFractionBits;
inline constexpr std::uint32_t kExponentField = 0xFF;  // the biased exponent, shifted down
inline constexpr std::uint32_t kInfinityBits = kExponentField << kFractionBits;
inline constexpr std::uint32_t kSignBit = std::uint32_t{1} << 31;
// A normal value is m 2^-(kFractionShift - biased exponent) with the
// significand m as an integer, hidden bit included.
inline constexpr int kFractionShift = kExponentBias + kFractionBits;  // 150
// The weight of the last bit of the subnormals: 2^-149.
inline constexpr int kMinLsbExponent = 1 - kFractionShift;

}  // namespace taxweight::float_format
