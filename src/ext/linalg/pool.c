/* pool.c -- the linear-algebra routines' thread pool and thread count.
 *
 * Workers are started on first use, one at a time as a call needs them, and
 * then wait for the next call.  One call at a time owns the pool (a mutex
 * taken with trylock): a second user thread, or a task that calls back in,
 * does not wait for it but runs its items alone, which gives the same bits
 * since no result depends on the thread that computes it.
 *
 * Waking a sleeping thread costs tens of microseconds (more on a virtual
 * machine), which routines that call the pool for many short steps in a row
 * (the Jacobi rounds) would pay at every step: a worker that finishes spins
 * for a while (SPIN_ROUNDS pauses, some tens of microseconds) watching for
 * the next call before it sleeps, and the caller spins likewise before it
 * sleeps waiting for the workers. */
#define _GNU_SOURCE
#include <pthread.h>
#include <emmintrin.h>
#include <sched.h>
#include <stdatomic.h>

#include "linalg_internal.h"

enum { MAX_THREADS = 256 }; /* the caller and up to MAX_THREADS - 1 workers */
enum { SPIN_ROUNDS = 4000 };  /* pauses before a waiting thread sleeps */

/* ---- thread count ------------------------------------------------------------ */

static atomic_int requested_threads; /* 0: the default */

static int default_threads(void)
{
    cpu_set_t set;
    int n;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    n = CPU_COUNT(&set);
    if (n < 1)
        n = 1;
    return n > MAX_THREADS ? MAX_THREADS : n;
}

int tandra_linalg_set_threads(int n)
{
    if (n > MAX_THREADS)
        n = MAX_THREADS;
    atomic_store(&requested_threads, n < 1 ? 0 : n);
    return tandra_linalg_threads();
}

int tandra_linalg_threads(void)
{
    int n = atomic_load(&requested_threads);
    return n > 0 ? n : default_threads();
}

/* ---- the pool ------------------------------------------------------------------ */

static pthread_mutex_t owner = PTHREAD_MUTEX_INITIALIZER; /* held by the running call */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;  /* guards the fields below */
static pthread_cond_t start_cv = PTHREAD_COND_INITIALIZER;
static pthread_cond_t done_cv = PTHREAD_COND_INITIALIZER;
static int nstarted;               /* workers started (ids 1 .. nstarted) */
static unsigned long born[MAX_THREADS]; /* the generation each worker started in */
static atomic_ulong generation;    /* one per call (changed under lock) */
static int helpers;                /* workers taking part in this call */
static atomic_int unfinished;      /* of those, still running items (changed under lock) */

static struct {
    tandra_pool_task task;
    void *ctx;
    size_t nitems;
    atomic_size_t next;
} job;

static void run_items(int worker)
{
    size_t item;
    while ((item = atomic_fetch_add(&job.next, 1)) < job.nitems)
        job.task(job.ctx, item, worker);
}

static void *worker_main(void *arg)
{
    int id = (int)(size_t)arg;
    unsigned long seen;
    pthread_mutex_lock(&lock);
    /* a worker started for a call must still take part in it */
    seen = born[id];
    for (;;) {
        int spin;
        pthread_mutex_unlock(&lock);
        for (spin = 0; spin < SPIN_ROUNDS && atomic_load(&generation) == seen; ++spin)
            _mm_pause();
        pthread_mutex_lock(&lock);
        while (atomic_load(&generation) == seen)
            pthread_cond_wait(&start_cv, &lock);
        seen = atomic_load(&generation);
        if (id <= helpers) {
            pthread_mutex_unlock(&lock);
            run_items(id);
            pthread_mutex_lock(&lock);
            if (atomic_fetch_sub(&unfinished, 1) == 1)
                pthread_cond_signal(&done_cv);
        }
    }
    return NULL;
}

/* Starts workers up to id `want`; returns how many exist. */
static int start_workers(int want)
{
    while (nstarted < want) {
        pthread_t t;
        pthread_attr_t attr;
        int ok;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        born[nstarted + 1] = atomic_load(&generation);
        ok = pthread_create(&t, &attr, worker_main, (void *)(size_t)(nstarted + 1)) == 0;
        pthread_attr_destroy(&attr);
        if (!ok)
            break;
        ++nstarted;
    }
    return nstarted;
}

void _tandra_pool_run(tandra_pool_task task, void *ctx, size_t nitems, int nworkers)
{
    int h;
    if (nworkers > 1 && (size_t)nworkers > nitems)
        nworkers = (int)nitems;
    if (nworkers <= 1 || pthread_mutex_trylock(&owner) != 0) {
        size_t item;
        for (item = 0; item < nitems; ++item)
            task(ctx, item, 0);
        return;
    }
    job.task = task;
    job.ctx = ctx;
    job.nitems = nitems;
    atomic_store(&job.next, 0);
    pthread_mutex_lock(&lock);
    h = start_workers(nworkers - 1);
    helpers = h < nworkers - 1 ? h : nworkers - 1;
    atomic_store(&unfinished, helpers);
    atomic_fetch_add(&generation, 1);
    pthread_cond_broadcast(&start_cv);
    pthread_mutex_unlock(&lock);

    run_items(0);

    for (h = 0; h < SPIN_ROUNDS && atomic_load(&unfinished) > 0; ++h)
        _mm_pause();
    pthread_mutex_lock(&lock);
    while (atomic_load(&unfinished) > 0)
        pthread_cond_wait(&done_cv, &lock);
    pthread_mutex_unlock(&lock);
    pthread_mutex_unlock(&owner);
}
