/* level_avx512.c -- the array kernels at the AVX512 level: the shared kernel
 * source built for vectors of 8 doubles. */
#define TANDRA_VW 8
#define TANDRA_VLEVEL TANDRA_LEVEL_AVX512
#define TANDRA_VINIT tandra_kernels_init_avx512
#include "kernels.inc"
