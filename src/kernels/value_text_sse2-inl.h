// A value field's text for the SSE2 set: one field fits a 64-bit word, and
// the word code is as short as SSE2's would be, so the set takes it.
#ifndef CORVANE_KERNELS_VALUE_TEXT_SSE2_INL_H_
#define CORVANE_KERNELS_VALUE_TEXT_SSE2_INL_H_

#include "kernels/value_text_portable-inl.h"

namespace corvane::kernels::sse2 {

using portable::plain_digits;
using portable::plain_number;

}  // namespace corvane::kernels::sse2

#endif  // CORVANE_KERNELS_VALUE_TEXT_SSE2_INL_H_
