/* factor.c -- placeholder */
