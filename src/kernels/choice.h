// The one place that chooses the kernels: the instruction set's own where
// this build has one, the portable ones otherwise (and always when CMake is
// told -DCORVANE_KERNELS=portable). Code outside this folder calls
// kernels::chosen:: and never looks at the machine itself.
#ifndef CORVANE_KERNELS_CHOICE_H_
#define CORVANE_KERNELS_CHOICE_H_

#if !defined(CORVANE_KERNELS_PORTABLE) && defined(__SSE2__) && defined(__x86_64__)
#define CORVANE_KERNELS_SSE2 1
#elif !defined(CORVANE_KERNELS_PORTABLE) && defined(__aarch64__) && defined(__ARM_NEON) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define CORVANE_KERNELS_NEON 1
#endif

namespace corvane::kernels {

namespace portable {}
#if defined(CORVANE_KERNELS_SSE2)
namespace sse2 {}
namespace chosen = sse2;
inline constexpr const char* kChosenName = "sse2";
#elif defined(CORVANE_KERNELS_NEON)
namespace neon {}
namespace chosen = neon;
inline constexpr const char* kChosenName = "neon";
#else
namespace chosen = portable;
inline constexpr const char* kChosenName = "portable";
#endif

// Whether the chosen kernels are the portable ones.
inline constexpr bool kPortableChosen = kChosenName[0] == 'p';

}  // namespace corvane::kernels

// Every implementation this build has, for the tests: X(namespace name).
#if defined(CORVANE_KERNELS_SSE2)
#define CORVANE_FOR_EACH_KERNEL_SET(X) X(portable) X(sse2)
#elif defined(CORVANE_KERNELS_NEON)
#define CORVANE_FOR_EACH_KERNEL_SET(X) X(portable) X(neon)
#else
#define CORVANE_FOR_EACH_KERNEL_SET(X) X(portable)
#endif

#endif  // CORVANE_KERNELS_CHOICE_H_
