#pragma once
// The instruction sets the vector kernels are compiled for, function by
// function, so that the rest of the program stays runnable anywhere.

#include "codec/vector_kernels.h"

#if ORVELIN_CODEC_HAS_VECTOR_KERNELS
// GCC 12 warns about the undefined source register inside its own AVX-512
// intrinsics (its bug 105593); the warning is about the header, not our use.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#define ORVELIN_VECTOR_TARGET \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))
#endif
