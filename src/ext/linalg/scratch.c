/* scratch.c -- large work buffers kept per thread between calls.
 *
 * Why: the factorizations and the products ask for work buffers of a few
 * hundred kilobytes to a few megabytes at every call.  malloc serves such
 * sizes by mapping fresh pages, and every page then costs a fault when it is
 * first written: in a process whose allocator did not raise its mapping
 * threshold (CPython's, measured), a 200 x 200 SVD spent some 2,700 faults, an
 * eighth of its time, there.  A buffer given back here is kept by the thread
 * (at most CACHE_SLOTS of them, CACHE_BYTES in all) and handed out again to the
 * next request it can hold, smallest first; the buffers of a thread are freed
 * when it exits.  Buffers below SMALL_BYTES go to malloc and free directly.
 * The contents of a buffer are undefined, as malloc's. */
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>

#include "linalg_internal.h"

enum { CACHE_SLOTS = 8 };
static const size_t CACHE_BYTES = (size_t)64 << 20;
static const size_t SMALL_BYTES = (size_t)128 << 10;

/* Each buffer is preceded by its capacity, padded to 64 bytes so that the
 * buffer keeps malloc's alignment and a cache line of its own. */
typedef union {
    size_t capacity;
    unsigned char pad[64];
} scratch_header;

typedef struct {
    scratch_header *slot[CACHE_SLOTS];
    size_t bytes;
    int registered;
} scratch_cache;

static _Thread_local scratch_cache cache;
static pthread_key_t exit_key;
static pthread_once_t exit_key_once = PTHREAD_ONCE_INIT;

static void free_cached(void *unused)
{
    int i;
    (void)unused;
    for (i = 0; i < CACHE_SLOTS; ++i) {
        free(cache.slot[i]);
        cache.slot[i] = NULL;
    }
    cache.bytes = 0;
}

static void make_exit_key(void)
{
    (void)pthread_key_create(&exit_key, free_cached);
}

/* The thread's cache, with its release at thread exit arranged on first use. */
static scratch_cache *thread_cache(void)
{
    if (!cache.registered) {
        (void)pthread_once(&exit_key_once, make_exit_key);
        /* any non-null value makes the destructor run */
        (void)pthread_setspecific(exit_key, &cache);
        cache.registered = 1;
    }
    return &cache;
}

void *_tandra_scratch_alloc(size_t bytes)
{
    scratch_cache *c;
    scratch_header *h;
    int i, best = -1;
    if (bytes > SIZE_MAX - sizeof(scratch_header))
        return NULL;
    if (bytes < SMALL_BYTES) {
        h = (scratch_header *)malloc(sizeof(scratch_header) + (bytes ? bytes : 1));
        if (!h)
            return NULL;
        h->capacity = 0; /* not kept */
        return h + 1;
    }
    c = thread_cache();
    for (i = 0; i < CACHE_SLOTS; ++i)
        if (c->slot[i] && c->slot[i]->capacity >= bytes &&
            (best < 0 || c->slot[i]->capacity < c->slot[best]->capacity))
            best = i;
    if (best >= 0) {
        h = c->slot[best];
        c->slot[best] = NULL;
        c->bytes -= h->capacity;
        return h + 1;
    }
    h = (scratch_header *)malloc(sizeof(scratch_header) + bytes);
    if (!h)
        return NULL;
    h->capacity = bytes;
    return h + 1;
}

void _tandra_scratch_free(void *p)
{
    scratch_cache *c;
    scratch_header *h;
    int i, smallest = -1;
    if (!p)
        return;
    h = (scratch_header *)p - 1;
    if (h->capacity == 0 || h->capacity > CACHE_BYTES) {
        free(h);
        return;
    }
    c = thread_cache();
    /* room: an empty slot, or the smallest kept buffer if it is smaller */
    for (i = 0; i < CACHE_SLOTS; ++i) {
        if (!c->slot[i]) {
            smallest = i;
            break;
        }
        if (smallest < 0 || c->slot[i]->capacity < c->slot[smallest]->capacity)
            smallest = i;
    }
    if (c->slot[smallest]) {
        if (c->slot[smallest]->capacity >= h->capacity) {
            free(h);
            return;
        }
        c->bytes -= c->slot[smallest]->capacity;
        free(c->slot[smallest]);
        c->slot[smallest] = NULL;
    }
    /* within the byte budget: drop the largest others first */
    while (c->bytes + h->capacity > CACHE_BYTES) {
        int largest = -1;
        for (i = 0; i < CACHE_SLOTS; ++i)
            if (c->slot[i] && (largest < 0 || c->slot[i]->capacity > c->slot[largest]->capacity))
                largest = i;
        if (largest < 0)
            break;
        c->bytes -= c->slot[largest]->capacity;
        free(c->slot[largest]);
        c->slot[largest] = NULL;
    }
    c->slot[smallest] = h;
    c->bytes += h->capacity;
}
