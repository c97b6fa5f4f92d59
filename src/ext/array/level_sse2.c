/* level_sse2.c -- the array kernels at the SSE2 level: the shared kernel
 * source built for vectors of 2 doubles. */
#define TANDRA_VW 2
#define TANDRA_VLEVEL TANDRA_LEVEL_SSE2
#define TANDRA_VINIT tandra_kernels_init_sse2
#include "kernels.inc"
