/* gemm_avx512.c -- the products' micro-kernels at the AVX-512F level: 4 x 16
 * tiles of vectors of 8 doubles, and 4 x 8 tiles of complex sums. */
#define TANDRA_VW 8
#define MR 4
#define NV 2
#define CMR 4
#define CNV 1
#define GEMM_LEVEL_INIT tandra_gemm_level_avx512
#include "gemm_kernel.inc"
