// The Montgomery product and the modular sum and difference in x86-64
// assembly (plain mul and add-with-carry, on every x86-64 processor): the
// compilers' code for the carry chains is about twice as slow. Same results
// as the portable code in bn_mont.h, and no branch: selections use cmov.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(ZARN_EC_PORTABLE) && defined(__x86_64__) && defined(__GNUC__)
#define ZARN_EC_X64_ASM 1

// One step of the operand-scanning product: t += a_i * b (t0 = r8 ... t5 =
// r13), then one of the reductions below adds u * m with u = t0 * n0 and
// shifts t down one limb.
#define ZARN_MONT_PRODUCT(offset)                                           \
  "movq " #offset "(%[a]), %%rcx\n\t"                                       \
  "movq 0(%[b]), %%rax\n\t mulq %%rcx\n\t addq %%rax, %%r8\n\t"             \
  "adcq $0, %%rdx\n\t movq %%rdx, %%r14\n\t"                                \
  "movq 8(%[b]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t"            \
  "adcq $0, %%rdx\n\t addq %%rax, %%r9\n\t adcq $0, %%rdx\n\t"              \
  "movq %%rdx, %%r14\n\t"                                                   \
  "movq 16(%[b]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t"           \
  "adcq $0, %%rdx\n\t addq %%rax, %%r10\n\t adcq $0, %%rdx\n\t"             \
  "movq %%rdx, %%r14\n\t"                                                   \
  "movq 24(%[b]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t"           \
  "adcq $0, %%rdx\n\t addq %%rax, %%r11\n\t adcq $0, %%rdx\n\t"             \
  "xorl %%r13d, %%r13d\n\t addq %%rdx, %%r12\n\t adcq $0, %%r13\n\t"        \
  "movq %%r8, %%rcx\n\t imulq %c[n0](%[m]), %%rcx\n\t"

#define ZARN_MONT_SHIFT                                                     \
  "movq %%r9, %%r8\n\t movq %%r10, %%r9\n\t movq %%r11, %%r10\n\t"          \
  "movq %%r12, %%r11\n\t movq %%r13, %%r12\n\t"

// Any odd m: t += u * m, four products.
#define ZARN_MONT_REDUCE_GENERIC                                            \
  "movq 0(%[m]), %%rax\n\t mulq %%rcx\n\t addq %%rax, %%r8\n\t"             \
  "adcq $0, %%rdx\n\t movq %%rdx, %%r14\n\t"                                \
  "movq 8(%[m]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t"            \
  "adcq $0, %%rdx\n\t addq %%rax, %%r9\n\t adcq $0, %%rdx\n\t"              \
  "movq %%rdx, %%r14\n\t"                                                   \
  "movq 16(%[m]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t"           \
  "adcq $0, %%rdx\n\t addq %%rax, %%r10\n\t adcq $0, %%rdx\n\t"             \
  "movq %%rdx, %%r14\n\t"                                                   \
  "movq 24(%[m]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t"           \
  "adcq $0, %%rdx\n\t addq %%rax, %%r11\n\t adcq $0, %%rdx\n\t"             \
  "addq %%rdx, %%r12\n\t adcq $0, %%r13\n\t" ZARN_MONT_SHIFT

// m = 2^256 - c: u m = u 2^256 - u c, and the low limb of u c is t0, so
// one product: t1.. -= high(u c), t4 += u (exact modulo 2^320, where the
// result fits).
#define ZARN_MONT_REDUCE_HIGH_ONES                                          \
  "movq 0(%[m]), %%rax\n\t negq %%rax\n\t mulq %%rcx\n\t"                   \
  "subq %%rdx, %%r9\n\t sbbq $0, %%r10\n\t sbbq $0, %%r11\n\t"              \
  "sbbq $0, %%r12\n\t sbbq $0, %%r13\n\t"                                   \
  "addq %%rcx, %%r12\n\t adcq $0, %%r13\n\t" ZARN_MONT_SHIFT

// m = 2^255 + c (c one limb): u m = u c + u 2^255.
#define ZARN_MONT_REDUCE_TOP_BIT                                            \
  "movq 0(%[m]), %%rax\n\t mulq %%rcx\n\t"                                  \
  "movq %%rcx, %%r14\n\t shlq $63, %%r14\n\t shrq $1, %%rcx\n\t"             \
  "addq %%rax, %%r8\n\t adcq %%rdx, %%r9\n\t adcq $0, %%r10\n\t"            \
  "adcq %%r14, %%r11\n\t adcq %%rcx, %%r12\n\t adcq $0, %%r13\n\t" ZARN_MONT_SHIFT

// r = a b / 2^256 mod m for b < m (a any 256-bit number); r may alias a, b.
// m points at the modulus' limbs, with -m^-1 mod 2^64 BN_MONT_N0_OFFSET bytes
// on (in bn_modulus: one register fewer, which the sanitized build needs).
constexpr std::size_t BN_MONT_N0_OFFSET = 128;

#define ZARN_MONT_MUL_X64(name, reduce)                                      \
  inline void name(std::uint64_t r[4], const std::uint64_t a[4], const std::uint64_t b[4],     \
                   const std::uint64_t* m) {                                                    \
    __asm__ volatile(                                                                           \
        "xorl %%r8d, %%r8d\n\t xorl %%r9d, %%r9d\n\t xorl %%r10d, %%r10d\n\t"                  \
        "xorl %%r11d, %%r11d\n\t xorl %%r12d, %%r12d\n\t"                                      \
        ZARN_MONT_PRODUCT(0) reduce ZARN_MONT_PRODUCT(8) reduce                                  \
        ZARN_MONT_PRODUCT(16) reduce ZARN_MONT_PRODUCT(24) reduce                                \
        /* t < 2m: subtract m unless that borrows. */                                           \
        "movq %%r8, %%rax\n\t subq 0(%[m]), %%rax\n\t"                                         \
        "movq %%r9, %%rdx\n\t sbbq 8(%[m]), %%rdx\n\t"                                         \
        "movq %%r10, %%rcx\n\t sbbq 16(%[m]), %%rcx\n\t"                                       \
        "movq %%r11, %%r14\n\t sbbq 24(%[m]), %%r14\n\t"                                       \
        "sbbq $0, %%r12\n\t"                                                                   \
        "cmovcq %%r8, %%rax\n\t cmovcq %%r9, %%rdx\n\t cmovcq %%r10, %%rcx\n\t cmovcq %%r11, %%r14\n\t" \
        "movq %%rax, 0(%[r])\n\t movq %%rdx, 8(%[r])\n\t movq %%rcx, 16(%[r])\n\t movq %%r14, 24(%[r])\n\t" \
        :                                                                                       \
        : [r] "r"(r), [a] "r"(a), [b] "r"(b), [m] "r"(m), [n0] "i"(BN_MONT_N0_OFFSET)           \
        : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "r14", "cc", "memory");  \
  }

ZARN_MONT_MUL_X64(bn_mont_mul_x64, ZARN_MONT_REDUCE_GENERIC)
// For m = 2^256 - c with c below 2^64 (curve A's p).
ZARN_MONT_MUL_X64(bn_mont_mul_high_ones_x64, ZARN_MONT_REDUCE_HIGH_ONES)
// For m = 2^255 + c with c below 2^64 (curve B's p).
ZARN_MONT_MUL_X64(bn_mont_mul_top_bit_x64, ZARN_MONT_REDUCE_TOP_BIT)

// r = a^2 / 2^256 mod m for a < m: the six cross products once, doubled,
// plus the four squares, then four reduction steps over the 512-bit square
// (its limbs 5..7 wait in t while the window t0..t5 = r8..r13 moves up; the
// result comes out in registers, which leaves the sanitized build enough).
#define ZARN_MONT_SQR_STEP_NEXT(offset)                                     \
  "xorl %%r13d, %%r13d\n\t addq " #offset "(%[t]), %%r12\n\t adcq $0, %%r13\n\t" \
  "movq %%r8, %%rcx\n\t imulq %c[n0](%[m]), %%rcx\n\t"

#define ZARN_MONT_SQR_X64(name, reduce)                                                          \
  inline void name(std::uint64_t r[4], const std::uint64_t a[4], const std::uint64_t* m) {     \
    std::uint64_t t[3];                                                                         \
    std::uint64_t r0, r1, r2;                                                                   \
    register std::uint64_t r3 __asm__("r14");                                                   \
    __asm__ volatile(                                                                           \
        "movq 0(%[a]), %%rcx\n\t"                                                                \
        "movq 8(%[a]), %%rax\n\t mulq %%rcx\n\t movq %%rax, %%r9\n\t movq %%rdx, %%r10\n\t"        \
        "movq 16(%[a]), %%rax\n\t mulq %%rcx\n\t addq %%rax, %%r10\n\t adcq $0, %%rdx\n\t"         \
        "movq %%rdx, %%r11\n\t"                                                                  \
        "movq 24(%[a]), %%rax\n\t mulq %%rcx\n\t addq %%rax, %%r11\n\t adcq $0, %%rdx\n\t"         \
        "movq %%rdx, %%r12\n\t"                                                                  \
        "movq 8(%[a]), %%rcx\n\t"                                                                \
        "movq 16(%[a]), %%rax\n\t mulq %%rcx\n\t addq %%rax, %%r11\n\t adcq $0, %%rdx\n\t"         \
        "movq %%rdx, %%r14\n\t"                                                                  \
        "movq 24(%[a]), %%rax\n\t mulq %%rcx\n\t addq %%r14, %%rax\n\t adcq $0, %%rdx\n\t"         \
        "addq %%rax, %%r12\n\t adcq $0, %%rdx\n\t movq %%rdx, %%r13\n\t"                            \
        "movq 16(%[a]), %%rcx\n\t"                                                               \
        "movq 24(%[a]), %%rax\n\t mulq %%rcx\n\t addq %%rax, %%r13\n\t adcq $0, %%rdx\n\t"         \
        "movq %%rdx, %%r14\n\t"                                                                  \
        "xorl %%r15d, %%r15d\n\t"                                                                \
        "addq %%r9, %%r9\n\t adcq %%r10, %%r10\n\t adcq %%r11, %%r11\n\t adcq %%r12, %%r12\n\t"     \
        "adcq %%r13, %%r13\n\t adcq %%r14, %%r14\n\t adcq $0, %%r15\n\t"                            \
        "movq 0(%[a]), %%rax\n\t mulq %%rax\n\t movq %%rax, %%r8\n\t movq %%rdx, %%rcx\n\t"          \
        "movq 8(%[a]), %%rax\n\t mulq %%rax\n\t addq %%rcx, %%r9\n\t adcq %%rax, %%r10\n\t"          \
        "adcq $0, %%rdx\n\t movq %%rdx, %%rcx\n\t"                                                 \
        "movq 16(%[a]), %%rax\n\t mulq %%rax\n\t addq %%rcx, %%r11\n\t adcq %%rax, %%r12\n\t"        \
        "adcq $0, %%rdx\n\t movq %%rdx, %%rcx\n\t"                                                 \
        "movq 24(%[a]), %%rax\n\t mulq %%rax\n\t addq %%rcx, %%r13\n\t adcq %%rax, %%r14\n\t"        \
        "adcq %%rdx, %%r15\n\t"                                                                  \
        "movq %%r13, 0(%[t])\n\t movq %%r14, 8(%[t])\n\t movq %%r15, 16(%[t])\n\t"                       \
        "xorl %%r13d, %%r13d\n\t"                                                                \
        "movq %%r8, %%rcx\n\t imulq %c[n0](%[m]), %%rcx\n\t" reduce                             \
        ZARN_MONT_SQR_STEP_NEXT(0) reduce ZARN_MONT_SQR_STEP_NEXT(8) reduce                     \
        ZARN_MONT_SQR_STEP_NEXT(16) reduce                                                      \
        "movq %%r8, %%rax\n\t subq 0(%[m]), %%rax\n\t"                                           \
        "movq %%r9, %%rdx\n\t sbbq 8(%[m]), %%rdx\n\t"                                           \
        "movq %%r10, %%rcx\n\t sbbq 16(%[m]), %%rcx\n\t"                                         \
        "movq %%r11, %%r14\n\t sbbq 24(%[m]), %%r14\n\t"                                         \
        "sbbq $0, %%r12\n\t"                                                                     \
        "cmovcq %%r8, %%rax\n\t cmovcq %%r9, %%rdx\n\t cmovcq %%r10, %%rcx\n\t cmovcq %%r11, %%r14\n\t" \
        : "=&a"(r0), "=&d"(r1), "=&c"(r2), "=&r"(r3)                                            \
        : [t] "r"(t), [a] "r"(a), [m] "r"(m), [n0] "i"(BN_MONT_N0_OFFSET)                       \
        : "r8", "r9", "r10", "r11", "r12", "r13", "r15", "cc", "memory");                       \
    r[0] = r0;                                                                                  \
    r[1] = r1;                                                                                  \
    r[2] = r2;                                                                                  \
    r[3] = r3;                                                                                  \
  }

ZARN_MONT_SQR_X64(bn_mont_sqr_x64, ZARN_MONT_REDUCE_GENERIC)
ZARN_MONT_SQR_X64(bn_mont_sqr_high_ones_x64, ZARN_MONT_REDUCE_HIGH_ONES)
ZARN_MONT_SQR_X64(bn_mont_sqr_top_bit_x64, ZARN_MONT_REDUCE_TOP_BIT)

#undef ZARN_MONT_SQR_X64
#undef ZARN_MONT_SQR_STEP_NEXT
#undef ZARN_MONT_MUL_X64
#undef ZARN_MONT_PRODUCT
#undef ZARN_MONT_SHIFT
#undef ZARN_MONT_REDUCE_GENERIC
#undef ZARN_MONT_REDUCE_HIGH_ONES
#undef ZARN_MONT_REDUCE_TOP_BIT

// r = a + b mod m for a, b < m.
inline void bn_mod_add_x64(std::uint64_t r[4], const std::uint64_t a[4], const std::uint64_t b[4],
                           const std::uint64_t m[4]) {
  __asm__ volatile(
      "movq 0(%[a]), %%r8\n\t addq 0(%[b]), %%r8\n\t"
      "movq 8(%[a]), %%r9\n\t adcq 8(%[b]), %%r9\n\t"
      "movq 16(%[a]), %%r10\n\t adcq 16(%[b]), %%r10\n\t"
      "movq 24(%[a]), %%r11\n\t adcq 24(%[b]), %%r11\n\t"
      "movl $0, %%eax\n\t adcq $0, %%rax\n\t"
      "movq %%r8, %%rcx\n\t subq 0(%[m]), %%rcx\n\t"
      "movq %%r9, %%rdx\n\t sbbq 8(%[m]), %%rdx\n\t"
      "movq %%r10, %%r12\n\t sbbq 16(%[m]), %%r12\n\t"
      "movq %%r11, %%r13\n\t sbbq 24(%[m]), %%r13\n\t"
      "sbbq $0, %%rax\n\t"
      "cmovcq %%r8, %%rcx\n\t cmovcq %%r9, %%rdx\n\t cmovcq %%r10, %%r12\n\t cmovcq %%r11, %%r13\n\t"
      "movq %%rcx, 0(%[r])\n\t movq %%rdx, 8(%[r])\n\t movq %%r12, 16(%[r])\n\t movq %%r13, 24(%[r])\n\t"
      :
      : [r] "r"(r), [a] "r"(a), [b] "r"(b), [m] "r"(m)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "cc", "memory");
}

// r = a - b mod m for a, b < m.
inline void bn_mod_sub_x64(std::uint64_t r[4], const std::uint64_t a[4], const std::uint64_t b[4],
                           const std::uint64_t m[4]) {
  __asm__ volatile(
      "movq 0(%[a]), %%r8\n\t subq 0(%[b]), %%r8\n\t"
      "movq 8(%[a]), %%r9\n\t sbbq 8(%[b]), %%r9\n\t"
      "movq 16(%[a]), %%r10\n\t sbbq 16(%[b]), %%r10\n\t"
      "movq 24(%[a]), %%r11\n\t sbbq 24(%[b]), %%r11\n\t"
      "sbbq %%rax, %%rax\n\t"
      "movq 0(%[m]), %%rcx\n\t andq %%rax, %%rcx\n\t"
      "movq 8(%[m]), %%rdx\n\t andq %%rax, %%rdx\n\t"
      "movq 16(%[m]), %%r12\n\t andq %%rax, %%r12\n\t"
      "movq 24(%[m]), %%r13\n\t andq %%rax, %%r13\n\t"
      "addq %%rcx, %%r8\n\t adcq %%rdx, %%r9\n\t adcq %%r12, %%r10\n\t adcq %%r13, %%r11\n\t"
      "movq %%r8, 0(%[r])\n\t movq %%r9, 8(%[r])\n\t movq %%r10, 16(%[r])\n\t movq %%r11, 24(%[r])\n\t"
      :
      : [r] "r"(r), [a] "r"(a), [b] "r"(b), [m] "r"(m)
      : "rax", "rcx", "rdx", "r8", "r9", "r10", "r11", "r12", "r13", "cc", "memory");
}

#endif
