// SoftExtended against the x87 itself: long double on x86-64 is the same format.
#include "methods/soft_extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using taxweight::methods::SoftExtended;

constexpr bool kHardwareIsExtended = std::numeric_limits<long double>::digits == 64 &&
                                     std::numeric_limits<long double>::max_exponent == 16384;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The 80-bit encoding: sign and biased exponent, significand with its integer bit.
struct Bits {
  std::uint16_t se = 0;
  std::uint64_t sig = 0;
  friend bool operator==(Bits, Bits) = default;
};

Bits bits_of(SoftExtended x) { return {x.sign_exponent(), x.significand()}; }

Bits bits_of(long double v) {
  Bits b;
  if constexpr (kHardwareIsExtended) {
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    std::memcpy(&b.sig, raw, 8);
    std::memcpy(&b.se, raw + 8, 2);
  }
  return b;
}

template <class T>
T from_bits(Bits b) {
  if constexpr (std::is_same_v<T, SoftExtended>) {
    return SoftExtended::from_bits(b.se, b.sig);
  } else {
    long double v = 0.0L;
    if constexpr (kHardwareIsExtended) {
      unsigned char raw[sizeof v] = {};
      std::memcpy(raw, &b.sig, 8);
      std::memcpy(raw + 8, &b.se, 2);
      std::memcpy(&v, raw, sizeof v);
    }
    return v;
  }
}

bool is_nan(Bits b) { return (b.se & 0x7FFF) == 0x7FFF && (b.sig << 1) != 0; }

// NaN payloads and signs are free; every other bit must agree.
bool agree(Bits soft, Bits hard) { return is_nan(hard) ? is_nan(soft) : soft == hard; }
bool agree(float soft, float hard) {
  return std::isnan(hard)
             ? std::isnan(soft)
             : std::bit_cast<std::uint32_t>(soft) == std::bit_cast<std::uint32_t>(hard);
}

std::string hex(Bits b) {
  std::ostringstream out;
  out << std::hex << std::setfill('0') << std::setw(4) << b.se << ':' << std::setw(16) << b.sig;
  return out.str();
}

std::string hex(float f) {
  std::ostringstream out;
  out << "0x" << std::hex << std::setfill('0') << std::setw(8) << std::bit_cast<std::uint32_t>(f);
  return out.str();
}

float to_float(long double v) { return static_cast<float>(v); }

::testing::AssertionResult Agree(SoftExtended soft, long double hard) {
  if (!agree(bits_of(soft), bits_of(hard))) {
    return ::testing::AssertionFailure()
           << "soft " << hex(bits_of(soft)) << ", x87 " << hex(bits_of(hard));
  }
  if (!agree(soft.to_float(), to_float(hard))) {
    return ::testing::AssertionFailure()
           << "to_float: soft " << hex(soft.to_float()) << ", x87 " << hex(to_float(hard))
           << " (of " << hex(bits_of(hard)) << ")";
  }
  return ::testing::AssertionSuccess();
}

// An operand as the analyses meet it: a float, an int32, or an extended value
// given by its encoding when no float reaches it in one step.
struct Operand {
  enum class Kind { kFloat, kInt, kRaw } kind = Kind::kFloat;
  float f = 0.0f;
  std::int32_t i = 0;
  Bits raw;
};

Operand F(float f) { return {Operand::Kind::kFloat, f, 0, {}}; }
Operand I(std::int32_t i) { return {Operand::Kind::kInt, 0.0f, i, {}}; }
Operand X(std::uint16_t se, std::uint64_t sig) { return {Operand::Kind::kRaw, 0.0f, 0, {se, sig}}; }

std::string describe(const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::kFloat: return "float " + hex(o.f);
    case Operand::Kind::kInt: return "int " + std::to_string(o.i);
    case Operand::Kind::kRaw: return "extended " + hex(o.raw);
  }
  return {};
}

template <class T>
T make(const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::kFloat: return T(o.f);
    case Operand::Kind::kInt: return T(o.i);
    case Operand::Kind::kRaw: return from_bits<T>(o.raw);
  }
  return T();
}

// Binary steps take the next operand; 'q' squares, 'r' takes the square root,
// 'n' negates, 'a' takes the absolute value.
template <class T>
T apply(char op, T acc, T operand) {
  switch (op) {
    case '+': return acc + operand;
    case '-': return acc - operand;
    case '*': return acc * operand;
    case '/': return acc / operand;
  }
  ADD_FAILURE() << "unknown operation " << op;
  return acc;
}

bool is_binary(char op) { return op == '+' || op == '-' || op == '*' || op == '/'; }

template <class T>
T apply(char op, T acc) {
  using std::abs;
  using std::sqrt;
  switch (op) {
    case 'q': return acc * acc;
    case 'r': return sqrt(acc);
    case 'n': return -acc;
    case 'a': return abs(acc);
  }
  ADD_FAILURE() << "unknown operation " << op;
  return acc;
}

// ((o0 op o1) op o2) ...: each step rounds to the extended format.
template <class T>
T evaluate(const std::vector<Operand>& operands, const std::string& ops) {
  T acc = make<T>(operands.at(0));
  std::size_t next = 1;
  for (const char op : ops)
    acc = is_binary(op) ? apply(op, acc, make<T>(operands.at(next++))) : apply(op, acc);
  return acc;
}

// Every row carries its result, so that the software arithmetic is checked
// to the bit on platforms without an x87, where it is the only one. The
// results were recorded from the x87 of an x86-64 machine (long double); the
// 49 of them that were first worked out by hand from the format agreed.
struct Case {
  const char* name;
  std::vector<Operand> operands;
  std::string ops;
  Bits expect;                 // the extended result
  std::uint32_t expect_float;  // the result rounded to single precision
};

constexpr std::uint16_t kNeg = 0x8000;
constexpr std::uint64_t kOne = 0x8000000000000000;  // the integer bit alone
constexpr std::uint64_t kAllOnes = 0xFFFFFFFFFFFFFFFF;
const Bits kPosInf{0x7FFF, kOne};
const Bits kNegInf{0xFFFF, kOne};

const std::vector<Case>& adversarial_cases() {
  // clang-format off
  static const std::vector<Case> cases = {
      // Exact conversions.
      {"smallest float subnormal", {F(FLT_TRUE_MIN)}, "", Bits{0x3F6A, kOne}, 0x00000001},
      {"largest float subnormal", {F(-0x1.fffffcp-127f)}, "", Bits{0xBF80, 0xFFFFFE0000000000}, 0x807FFFFF},
      {"largest float", {F(FLT_MAX)}, "", Bits{0x407E, 0xFFFFFF0000000000}, 0x7F7FFFFF},
      {"negative zero float", {F(-0.0f)}, "", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"infinite float", {F(-kInf)}, "", kNegInf, 0xFF800000},
      {"NaN float", {F(kNaN)}, "", Bits{0x7FFF, 0xC000000000000000}, 0x7FC00000},
      {"INT32_MIN", {I(INT32_MIN)}, "", Bits{0xC01E, kOne}, 0xCF000000},
      {"INT32_MAX", {I(INT32_MAX)}, "", Bits{0x401D, 0xFFFFFFFE00000000}, 0x4F000000},
      {"int zero is +0", {I(0)}, "", Bits{0x0000, 0x0000000000000000}, 0x00000000},

      // Halfway cases at the 64-bit significand.
      {"tie to even, down", {F(0x1p41f), F(0x1.000002p0f)}, "+", Bits{0x4028, 0x8000000000400000}, 0x54000000},
      {"tie to even, up", {F(0x1p41f), F(0x1.000006p0f)}, "+", Bits{0x4028, 0x8000000000400002}, 0x54000000},
      {"tie of a negative sum", {F(-0x1p41f), F(-0x1.000006p0f)}, "+", Bits{0xC028, 0x8000000000400002}, 0xD4000000},
      {"tie after a borrow", {F(0x1p42f), F(0x1.000002p0f)}, "-", Bits{0x4028, 0xFFFFFFFFFFC00000}, 0x54800000},
      {"one bit past the tie, shifted out", {F(1.0f), X(0x3FBF, 0x8000000000000001)}, "+", Bits{0x3FFF, 0x8000000000000001}, 0x3F800000},
      {"one bit short of the tie, shifted out", {F(1.0f), X(0x3FBE, 0x8000000000000001)}, "-", Bits{0x3FFE, kAllOnes}, 0x3F800000},
      {"tie carries into a new binade", {F(0x1.fffffep63f), F(0x1.fffffep39f), F(0x1.ffffp15f)}, "++", Bits{0x403F, kOne}, 0x5F800000},
      {"rounding carries into a new binade", {F(0x1.fffffep63f), F(0x1.fffffep39f), F(0x1.fffffep15f)}, "++", Bits{0x403F, kOne}, 0x5F800000},
      {"product of two 64-bit significands", {X(0x3FFF, kAllOnes), X(0x3FFF, 0xFFFFFFFFFFFFFFFD)}, "*", Bits{0x4000, 0xFFFFFFFFFFFFFFFC}, 0x40800000},
      {"int32 product beyond 64 bits", {I(INT32_MAX), I(INT32_MAX), I(INT32_MAX)}, "**", Bits{0x405B, 0xFFFFFFFA0000000C}, 0x6E000000},
      {"INT32_MIN squared", {I(INT32_MIN)}, "q", Bits{0x403D, kOne}, 0x5E800000},
      {"int32 extremes summed", {I(INT32_MIN), I(INT32_MAX)}, "+", Bits{0xBFFF, kOne}, 0xBF800000},
      {"int32 quotient", {I(INT32_MAX), I(INT32_MIN)}, "/", Bits{0xBFFE, 0xFFFFFFFE00000000}, 0xBF800000},
      {"third", {F(1.0f), F(3.0f)}, "/", Bits{0x3FFD, 0xAAAAAAAAAAAAAAAB}, 0x3EAAAAAB},

      // Cancellation.
      {"neighbours cancel", {F(0x1.000002p0f), F(1.0f)}, "-", Bits{0x3FE8, kOne}, 0x34000000},
      {"extended-only product cancels", {F(0x1.000002p0f), F(0x1.fffffcp-1f), F(1.0f)}, "*-", Bits{0xBFD1, kOne}, 0xA8800000},
      {"x - x is +0", {F(-3.5f), F(-3.5f)}, "-", Bits{0x0000, 0x0000000000000000}, 0x00000000},
      {"+0 + -0 is +0", {F(0.0f), F(-0.0f)}, "+", Bits{0x0000, 0x0000000000000000}, 0x00000000},
      {"-0 + -0 is -0", {F(-0.0f), F(-0.0f)}, "+", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"-0 - +0 is -0", {F(-0.0f), F(0.0f)}, "-", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"x + -0 is x", {X(0x0000, 0x8000000000000000), F(-0.0f)}, "+", Bits{0x0001, kOne}, 0x00000000},

      // Float subnormals as operands.
      {"float subnormals summed", {F(FLT_TRUE_MIN), F(0x1.fffffcp-127f)}, "+", Bits{0x3F81, kOne}, 0x00800000},
      {"float subnormals multiplied", {F(0x1.8p-140f), F(-0x1.4p-147f)}, "*", Bits{0xBEE0, 0xF000000000000000}, 0x80000000},
      {"float subnormals divided", {F(0x1.fffffcp-127f), F(FLT_TRUE_MIN)}, "/", Bits{0x4015, 0xFFFFFE0000000000}, 0x4AFFFFFE},
      {"float subnormal square root", {F(FLT_TRUE_MIN)}, "r", Bits{0x3FB4, 0xB504F333F9DE6484}, 0x1A3504F3},

      // Gradual underflow to extended denormals.
      {"halving the smallest normal", {X(0x0001, kOne), F(0.5f)}, "*", Bits{0x0000, 0x4000000000000000}, 0x00000000},
      {"denormal tie to even", {X(0x0001, 0x8000000000000001), F(0.5f)}, "*", Bits{0x0000, 0x4000000000000000}, 0x00000000},
      {"denormal rounds up to the smallest normal", {X(0x0001, kAllOnes), F(0.5f)}, "*", Bits{0x0001, kOne}, 0x00000000},
      {"half the smallest denormal is +0", {X(0x0000, 1), F(0.5f)}, "*", Bits{0x0000, 0x0000000000000000}, 0x00000000},
      {"one and a half smallest denormals", {X(0x0000, 3), F(0.5f)}, "*", Bits{0x0000, 0x0000000000000002}, 0x00000000},
      {"negative underflow to -0", {X(0x0000, 1), F(-0.25f)}, "*", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"quotient into the denormals", {X(0x0002, 0xC000000000000001), F(-3.0f)}, "/", Bits{0x8001, 0x8000000000000001}, 0x80000000},
      {"float subnormal squared seven times", {F(0x1.8p-129f)}, "qqqqqqq", Bits{0x0000, 0x00000000000000EB}, 0x00000000},
      {"tiny float quotients", {F(FLT_TRUE_MIN), F(FLT_MAX), F(FLT_MAX)}, "//", Bits{0x3E6A, 0x8000010000018000}, 0x00000000},
      {"float subnormal over the largest extended", {F(FLT_TRUE_MIN), X(0x7FFE, kAllOnes)}, "/", Bits{0x0000, 0x0000000000000000}, 0x00000000},

      // Overflow to infinity.
      {"FLT_MAX squared seven times stays finite", {F(FLT_MAX)}, "qqqqqqq", Bits{0x7FFE, 0xFFFF80001FBFFACC}, 0x7F800000},
      {"FLT_MAX squared eight times", {F(-FLT_MAX)}, "qqqqqqqq", kPosInf, 0x7F800000},
      {"half an ulp above the largest", {X(0x7FFE, kAllOnes), X(0x7FBE, kOne)}, "+", kPosInf, 0x7F800000},
      {"just below half an ulp above the largest", {X(0x7FFE, kAllOnes), X(0x7FBD, kAllOnes)}, "+", Bits{0x7FFE, kAllOnes}, 0x7F800000},
      {"largest times a little more", {X(0xFFFE, kAllOnes), F(0x1.000002p0f)}, "*", kNegInf, 0xFF800000},
      {"quotient by the smallest denormal", {F(1.0f), X(0x0000, 1)}, "/", kPosInf, 0x7F800000},
      {"quotient by a tiny value", {F(FLT_MAX), F(FLT_TRUE_MIN), F(FLT_TRUE_MIN), F(FLT_TRUE_MIN)}, "///", Bits{0x423D, 0xFFFFFF0000000000}, 0x7F800000},

      // Infinities, zeros and NaN as operands.
      {"inf - inf", {F(kInf), F(kInf)}, "-", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"inf + -inf", {F(kInf), F(-kInf)}, "+", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"inf + finite", {F(-kInf), F(FLT_MAX)}, "+", kNegInf, 0xFF800000},
      {"0 * inf", {F(-0.0f), F(kInf)}, "*", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"-0 * finite", {F(-0.0f), F(5.0f)}, "*", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"0 / 0", {F(0.0f), F(-0.0f)}, "/", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"inf / inf", {F(kInf), F(-kInf)}, "/", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"x / -0", {F(1.0f), F(-0.0f)}, "/", kNegInf, 0xFF800000},
      {"inf / -0", {F(kInf), F(-0.0f)}, "/", kNegInf, 0xFF800000},
      {"0 / negative", {F(0.0f), F(-5.0f)}, "/", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"negative / inf", {F(-5.0f), F(kInf)}, "/", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"NaN + 1", {F(kNaN), F(1.0f)}, "+", Bits{0x7FFF, 0xC000000000000000}, 0x7FC00000},
      {"1 * NaN", {F(1.0f), F(kNaN)}, "*", Bits{0x7FFF, 0xC000000000000000}, 0x7FC00000},
      {"0 / NaN", {F(0.0f), F(kNaN)}, "/", Bits{0x7FFF, 0xC000000000000000}, 0x7FC00000},
      {"NaN / 0", {F(kNaN), F(0.0f)}, "/", Bits{0x7FFF, 0xC000000000000000}, 0x7FC00000},
      {"negated NaN stays NaN", {F(kNaN)}, "n", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},

      // Square roots.
      {"sqrt(-0) is -0", {F(-0.0f)}, "r", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"sqrt(+0)", {F(0.0f)}, "r", Bits{0x0000, 0x0000000000000000}, 0x00000000},
      {"sqrt(inf)", {F(kInf)}, "r", kPosInf, 0x7F800000},
      {"sqrt(-inf)", {F(-kInf)}, "r", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"sqrt of a negative", {F(-FLT_TRUE_MIN)}, "r", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"sqrt(NaN)", {F(kNaN)}, "r", Bits{0x7FFF, 0xC000000000000000}, 0x7FC00000},
      {"sqrt(2)", {F(2.0f)}, "r", Bits{0x3FFF, 0xB504F333F9DE6484}, 0x3FB504F3},
      {"sqrt of the smallest denormal", {X(0x0000, 1)}, "r", Bits{0x1FE0, 0xB504F333F9DE6484}, 0x00000000},
      {"sqrt of the largest", {X(0x7FFE, kAllOnes)}, "r", Bits{0x5FFE, kAllOnes}, 0x7F800000},
      {"sqrt just below 4", {X(0x4000, kAllOnes)}, "r", Bits{0x3FFF, kAllOnes}, 0x40000000},
      {"sqrt of a perfect square", {F(0x1.fffffep127f)}, "qr", Bits{0x407E, 0xFFFFFF0000000000}, 0x7F7FFFFF},

      // Sign operations.
      {"-(+0)", {F(0.0f)}, "n", Bits{kNeg, 0x0000000000000000}, 0x80000000},
      {"abs(-0)", {F(-0.0f)}, "a", Bits{0x0000, 0x0000000000000000}, 0x00000000},
      {"abs(-inf)", {F(-kInf)}, "a", kPosInf, 0x7F800000},

      // Encodings the x87 does not produce itself.
      {"pseudo-denormal", {X(0x0000, 0x8000000000000001), F(1.0f)}, "*", Bits{0x0001, 0x8000000000000001}, 0x00000000},
      {"unnormal is invalid", {X(0x3FFF, 0x4000000000000000), F(1.0f)}, "*", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"pseudo-infinity is invalid", {X(0x7FFF, 0), F(0.0f)}, "+", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},
      {"unnormal square root", {X(0x3FFF, 0x4000000000000000)}, "r", Bits{0xFFFF, 0xC000000000000000}, 0xFFC00000},

      // Rounding to single precision: one rounding from the extended value.
      {"float tie to even", {F(1.0f), F(0x1p-24f)}, "+", Bits{0x3FFF, 0x8000008000000000}, 0x3F800000},
      {"just past a float tie", {F(1.0f), F(0x1p-24f), F(0x1p-60f)}, "++", Bits{0x3FFF, 0x8000008000000008}, 0x3F800001},
      {"just short of a float tie", {F(0x1.000002p0f), F(0x1p-24f), F(0x1p-60f)}, "+-", Bits{0x3FFF, 0x8000017FFFFFFFF8}, 0x3F800001},
      {"float overflow on a tie", {F(FLT_MAX), F(0x1p103f)}, "+", Bits{0x407E, 0xFFFFFF8000000000}, 0x7F800000},
      {"float overflow missed", {F(-FLT_MAX), F(-0x1.fffffep102f)}, "+", Bits{0xC07E, 0xFFFFFF7FFFFF8000}, 0xFF7FFFFF},
      {"float subnormal tie to zero", {F(FLT_TRUE_MIN), F(0.5f)}, "*", Bits{0x3F69, kOne}, 0x00000000},
      {"float subnormal tie to even", {F(-FLT_TRUE_MIN), F(1.5f)}, "*", Bits{0xBF6A, 0xC000000000000000}, 0x80000002},
      {"float subnormal past a tie", {F(FLT_TRUE_MIN), F(0x1.000002p-1f)}, "*", Bits{0x3F69, 0x8000010000000000}, 0x00000001},
      {"float subnormal into FLT_MIN", {F(0x1.fffffcp-127f), X(0x3F69, kOne)}, "+", Bits{0x3F80, 0xFFFFFF0000000000}, 0x00800000},
      {"extended denormal to float", {X(0x8000, 0x0123456789ABCDEF)}, "", Bits{kNeg, 0x0123456789ABCDEF}, 0x80000000},
      {"extended beyond float range", {X(0x4080, kOne)}, "", Bits{0x4080, kOne}, 0x7F800000},
  };
  // clang-format on
  return cases;
}

std::string describe(const Case& c) {
  std::string text = std::string(c.name) + " [";
  for (const Operand& o : c.operands) text += describe(o) + "; ";
  return text + "ops \"" + c.ops + "\"]";
}

TEST(SoftExtendedTest, AdversarialCasesMatchTheX87) {
  if constexpr (!kHardwareIsExtended) GTEST_SKIP() << "long double is not the x87 format here";
  for (const Case& c : adversarial_cases()) {
    EXPECT_TRUE(
        Agree(evaluate<SoftExtended>(c.operands, c.ops), evaluate<long double>(c.operands, c.ops)))
        << describe(c);
  }
}

// Runs everywhere, so the software arithmetic is checked where it actually replaces the hardware.
TEST(SoftExtendedTest, AdversarialCasesGiveTheRecordedResults) {
  for (const Case& c : adversarial_cases()) {
    const SoftExtended result = evaluate<SoftExtended>(c.operands, c.ops);
    EXPECT_TRUE(agree(bits_of(result), c.expect))
        << describe(c) << ": " << hex(bits_of(result)) << ", recorded " << hex(c.expect);
    const float expect_float = std::bit_cast<float>(c.expect_float);
    EXPECT_TRUE(agree(result.to_float(), expect_float))
        << describe(c) << ": " << hex(result.to_float()) << ", recorded " << hex(expect_float);
  }
}

TEST(SoftExtendedTest, InvalidOperationsGiveNaNEverywhere) {
  const SoftExtended inf(kInf), zero(0.0f), one(1.0f);
  for (const SoftExtended r :
       {inf - inf, zero * inf, zero / zero, inf / inf, sqrt(-one), one + SoftExtended(kNaN)}) {
    EXPECT_TRUE(is_nan(bits_of(r))) << hex(bits_of(r));
    EXPECT_TRUE(std::isnan(r.to_float()));
  }
}

// Operands for the sweeps, from a fixed seed so that a failure reproduces.
class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t bits() { return rng_(); }
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }

  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

  float random_float() { return std::bit_cast<float>(static_cast<std::uint32_t>(rng_())); }

  // Boundaries of the float format and values whose few significant bits
  // make exact ties likely.
  float interesting_float() {
    static const float fixed[] = {
        0.0f,          -0.0f,          1.0f,        -1.0f,       0.5f,         3.0f,
        0x1.000002p0f, 0x1.fffffep-1f, FLT_MIN,     -FLT_MIN,    FLT_TRUE_MIN, 0x1.fffffcp-127f,
        FLT_MAX,       -FLT_MAX,       kInf,        -kInf,       kNaN,         0x1p-64f,
        0x1p63f,       0x1.fffffep63f, 16777215.0f, 16777216.0f, 0.1f,         1.0f / 3.0f};
    if (below(3) == 0) return pick(fixed);
    static const std::uint32_t fractions[] = {0, 0x7FFFFF, 0x400000, 0x000001, 0x7FFFFE, 0x400001};
    std::uint32_t fraction = pick(fractions);
    if (below(2) == 0) fraction = 1u << below(23);
    const auto field = static_cast<std::uint32_t>(below(255));  // includes float subnormals
    return std::bit_cast<float>((static_cast<std::uint32_t>(below(2)) << 31) | (field << 23) |
                                fraction);
  }

  // Same binade, so that the difference cancels many bits, or a few ulps away.
  float near(float f) {
    auto b = std::bit_cast<std::uint32_t>(f);
    if (below(2) == 0)
      return std::bit_cast<float>((b & 0xFF800000) |
                                  (static_cast<std::uint32_t>(rng_()) & 0x7FFFFF));
    b += static_cast<std::uint32_t>(below(5) - 2);
    return std::bit_cast<float>(b ^ (static_cast<std::uint32_t>(below(2)) << 31));
  }

  Operand float_operand() {
    switch (below(8)) {
      case 0: return I(static_cast<std::int32_t>(rng_()));
      case 1:
      case 2: return F(interesting_float());
      default: return F(random_float());
    }
  }

  Operand float_operand_near(const Operand& other) {
    if (other.kind == Operand::Kind::kFloat && below(4) == 0) return F(near(other.f));
    return float_operand();
  }

  // A canonical extended encoding, weighted towards the ends of the exponent
  // range, the float range and significands that sit on float ties.
  Bits extended(int around_field = -1) {
    int field = 0;
    switch (below(6)) {
      case 0: field = below(0x8000); break;
      case 1: field = below(70); break;
      case 2: field = 0x7FFE - below(70); break;
      case 3: field = 16383 - 126 - 40 + below(44); break;  // float subnormals and FLT_MIN
      case 4: field = 16383 + 124 + below(6); break;        // around FLT_MAX
      default:
        field = around_field >= 0 ? around_field - 70 + below(141) : 16383 - 200 + below(401);
        break;
    }
    field = std::clamp(field, 0, 0x7FFF);
    std::uint64_t sig = significand();
    if (field == 0x7FFF)
      sig = below(2) == 0 ? kOne : sig | kOne | (std::uint64_t{1} << 62);
    else if (field == 0)
      sig >>= 1 + below(63);
    else
      sig |= kOne;
    return {static_cast<std::uint16_t>((static_cast<unsigned>(below(2)) << 15) |
                                       static_cast<unsigned>(field)),
            sig};
  }

 private:
  std::uint64_t significand() {
    std::uint64_t sig = rng_();
    switch (below(4)) {
      case 0: return sig & ~(kAllOnes >> below(64));  // few bits: exact ties in sums and products
      case 1: {
        // On, just above or just below a float rounding tie.
        const int point = 39 + below(25);
        sig = (sig & (kAllOnes << point)) | (std::uint64_t{1} << (point - 1));
        return sig + static_cast<std::uint64_t>(below(3) - 1);
      }
      default: return sig;
    }
  }

  std::mt19937_64 rng_;
};

constexpr char kBinaryOps[] = {'+', '-', '*', '/'};

TEST(SoftExtendedTest, RandomFloatOperandsMatchTheX87) {
  if constexpr (!kHardwareIsExtended) GTEST_SKIP() << "long double is not the x87 format here";
  Operands draw(0x7A5E11E57ULL);
  for (int n = 0; n < 300000; ++n) {
    const Operand a = draw.float_operand();
    const Operand b = draw.float_operand_near(a);
    ASSERT_TRUE(Agree(make<SoftExtended>(a), make<long double>(a))) << describe(a);
    for (const char op : kBinaryOps) {
      ASSERT_TRUE(Agree(apply(op, make<SoftExtended>(a), make<SoftExtended>(b)),
                        apply(op, make<long double>(a), make<long double>(b))))
          << describe(a) << ' ' << op << ' ' << describe(b);
    }
  }
}

// Intermediate results that no float holds: wider significands and exponents
// beyond the float range.
TEST(SoftExtendedTest, RandomChainsMatchTheX87) {
  if constexpr (!kHardwareIsExtended) GTEST_SKIP() << "long double is not the x87 format here";
  Operands draw(0xC4A1115ULL);
  const std::string shapes[] = {"*/+", "+*-", "/*r", "-/-", "qq*/", "**+r"};
  for (int n = 0; n < 100000; ++n) {
    const std::string& ops = draw.pick(shapes);
    std::vector<Operand> operands{draw.float_operand()};
    for (const char op : ops) {
      if (is_binary(op)) operands.push_back(draw.float_operand_near(operands.back()));
    }
    ASSERT_TRUE(Agree(evaluate<SoftExtended>(operands, ops), evaluate<long double>(operands, ops)))
        << describe(Case{"chain", operands, ops, {}, 0});
  }
}

TEST(SoftExtendedTest, RandomExtendedOperandsMatchTheX87) {
  if constexpr (!kHardwareIsExtended) GTEST_SKIP() << "long double is not the x87 format here";
  Operands draw(0xE8787ULL);
  for (int n = 0; n < 300000; ++n) {
    const Bits a = draw.extended();
    const Bits b = draw.below(2) == 0 ? draw.extended(a.se & 0x7FFF) : draw.extended();
    const SoftExtended sa = from_bits<SoftExtended>(a), sb = from_bits<SoftExtended>(b);
    const long double ha = from_bits<long double>(a), hb = from_bits<long double>(b);
    ASSERT_TRUE(Agree(sa, ha)) << hex(a);  // to_float of every operand
    for (const char op : kBinaryOps) {
      ASSERT_TRUE(Agree(apply(op, sa, sb), apply(op, ha, hb)))
          << hex(a) << ' ' << op << ' ' << hex(b);
    }
  }
}

TEST(SoftExtendedTest, SquareRootsMatchTheX87) {
  if constexpr (!kHardwareIsExtended) GTEST_SKIP() << "long double is not the x87 format here";
  Operands draw(0x5C1A7ULL);
  for (int n = 0; n < 200000; ++n) {
    const Bits x = n % 2 == 0 ? draw.extended() : bits_of(make<long double>(draw.float_operand()));
    ASSERT_TRUE(Agree(sqrt(from_bits<SoftExtended>(x)), std::sqrt(from_bits<long double>(x))))
        << hex(x);
  }
  // Exact squares of 32-bit roots, rounded squares of 64-bit ones, and their
  // neighbours one ulp away: the root lands on or right next to a
  // representable value, where the remainder decides.
  for (int n = 0; n < 100000; ++n) {
    const std::uint64_t wide = draw.bits() | kOne;
    const long double root =
        n % 2 == 0 ? static_cast<long double>(wide >> 32) : static_cast<long double>(wide);
    Bits x = bits_of(std::ldexp(root * root, 2 * (draw.below(16000) - 8000) - 64));
    x.sig += static_cast<std::uint64_t>(draw.below(3) - 1);
    if ((x.sig & kOne) == 0) continue;  // stepped out of the binade
    ASSERT_TRUE(Agree(sqrt(from_bits<SoftExtended>(x)), std::sqrt(from_bits<long double>(x))))
        << hex(x);
  }
}

// Long runs feed each result back in, so they climb to overflow, fall into the
// denormals and come back, the way a long accumulation can.
TEST(SoftExtendedTest, RandomWalksMatchTheX87) {
  if constexpr (!kHardwareIsExtended) GTEST_SKIP() << "long double is not the x87 format here";
  Operands draw(0x3A1C5ULL);
  const char steps[] = {'+', '-', '*', '/', 'q', 'q', 'r', 'n', 'a'};
  for (int walk = 0; walk < 2000; ++walk) {
    const Operand start = draw.float_operand();
    SoftExtended soft = make<SoftExtended>(start);
    long double hard = make<long double>(start);
    std::string trail = describe(start);
    for (int n = 0; n < 60; ++n) {
      const char op = draw.pick(steps);
      if (is_binary(op)) {
        const Operand b = draw.float_operand();
        soft = apply(op, soft, make<SoftExtended>(b));
        hard = apply(op, hard, make<long double>(b));
        trail += std::string(" ") + op + ' ' + describe(b);
      } else {
        soft = apply(op, soft);
        hard = apply(op, hard);
        trail += std::string(" ") + op;
      }
      ASSERT_TRUE(Agree(soft, hard)) << trail;
    }
  }
}

}  // namespace

// The build that forces the software arithmetic must really use it.
#if defined(TAXWEIGHT_SOFT_EXTENDED)
#include <type_traits>
#include "methods/extended.h"
static_assert(std::is_same_v<taxweight::methods::Extended, taxweight::methods::SoftExtended>);
#endif
