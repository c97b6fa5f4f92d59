/* gemm_avx512.c -- the product's micro-kernel at the AVX-512F level: 4 x 16
 * tiles of vectors of 8 doubles. */
#define TANDRA_VW 8
#define MR 4
#define NV 2
#define GEMM_LEVEL_INIT tandra_gemm_level_avx512
#include "gemm_kernel.inc"
