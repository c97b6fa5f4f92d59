/* gemm_avx2.c -- the products' micro-kernels at the AVX2 level: 4 x 8 tiles
 * of vectors of 4 doubles, and 4 x 4 tiles of complex sums. */
#define TANDRA_VW 4
#define MR 4
#define NV 2
#define CMR 4
#define CNV 1
#define GEMM_LEVEL_INIT tandra_gemm_level_avx2
#include "gemm_kernel.inc"
