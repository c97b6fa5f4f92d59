/* gemm_sse2.c -- the product's micro-kernel at the SSE2 level: 4 x 4 tiles
 * of vectors of 2 doubles. */
#define TANDRA_VW 2
#define MR 4
#define NV 2
#define GEMM_LEVEL_INIT tandra_gemm_level_sse2
#include "gemm_kernel.inc"
