// Every kernel, each set this build has (see choice.h).
#ifndef CORVANE_KERNELS_KERNELS_H_
#define CORVANE_KERNELS_KERNELS_H_

#include "kernels/bit_place.h"
#include "kernels/choice.h"
#include "kernels/day_digits_portable-inl.h"
#include "kernels/line_pass_portable-inl.h"
#include "kernels/pair_reading_portable-inl.h"
#include "kernels/rounding.h"
#include "kernels/value_text_portable-inl.h"

#if defined(CORVANE_KERNELS_SSE2)
#include "kernels/day_digits_sse2-inl.h"
#include "kernels/line_pass_sse2-inl.h"
#include "kernels/pair_reading_sse2-inl.h"
#include "kernels/value_text_sse2-inl.h"
#elif defined(CORVANE_KERNELS_NEON)
#include "kernels/day_digits_neon-inl.h"
#include "kernels/line_pass_neon-inl.h"
#include "kernels/pair_reading_neon-inl.h"
#include "kernels/portable_in_neon-inl.h"
#endif

#endif  // CORVANE_KERNELS_KERNELS_H_
