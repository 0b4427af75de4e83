// The kernels the NEON set takes from the portable one.
#ifndef CORVANE_KERNELS_PORTABLE_IN_NEON_INL_H_
#define CORVANE_KERNELS_PORTABLE_IN_NEON_INL_H_

#include "kernels/value_text_portable-inl.h"

namespace corvane::kernels::neon {

using portable::plain_digits;
using portable::plain_number;
using portable::read_values;

}  // namespace corvane::kernels::neon

#endif  // CORVANE_KERNELS_PORTABLE_IN_NEON_INL_H_
