/* tandra: closes the region opened by tandra_fp_begin.h. */
#if defined(__clang__)
#pragma float_control(pop)
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif
