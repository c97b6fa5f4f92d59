/* gemm_sse2.c -- the products' micro-kernels at the SSE2 level: 4 x 4 tiles
 * of vectors of 2 doubles, and 4 x 2 tiles of complex sums. */
#define TANDRA_VW 2
#define MR 4
#define NV 2
#define CMR 4
#define CNV 1
#define GEMM_LEVEL_INIT tandra_gemm_level_sse2
#include "gemm_kernel.inc"
