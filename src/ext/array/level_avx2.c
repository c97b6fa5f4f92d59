/* level_avx2.c -- the array kernels at the AVX2 level: the shared kernel
 * source built for vectors of 4 doubles. */
#define TANDRA_VW 4
#define TANDRA_VLEVEL TANDRA_LEVEL_AVX2
#define TANDRA_VINIT tandra_kernels_init_avx2
#include "kernels.inc"
