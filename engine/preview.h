/*
 * preview: the worker that computes the stage images of the current source
 * file (stage 0 the source, stage k the image after the first k filters, up to
 * stage 64), recomputing only what a change made stale, and the lock under
 * which the interface copies one stage for display.
 */
#ifndef PREVIEW_H
#define PREVIEW_H

#include <semaphore.h>
#include <stddef.h>
#include <stdint.h>

#include <atomic>

#include "fileman.h"
#include "image/sn_image.h"
#include "photobatch.h"

#define PREVIEW_MAX_STAGE 64
#define PREVIEW_STAGE_COUNT (PREVIEW_MAX_STAGE + 1)

typedef enum preview_command {
    PREVIEW_COMMAND_NONE = 0,
    PREVIEW_COMMAND_ENABLE = 1,
    PREVIEW_COMMAND_INTERRUPT = 2,
    PREVIEW_COMMAND_DISABLE = 3,
    PREVIEW_COMMAND_UPDATE_FILE = 4,
    PREVIEW_COMMAND_EXIT = 5,
} preview_command_t;

typedef enum preview_event {
    PREVIEW_EVENT_RUN_BEGIN = 1,   /* source path (text valid during the call), filter count */
    PREVIEW_EVENT_RUN_END = 2,     /* one of the codes below, a stage */
    PREVIEW_EVENT_STAGE_BEGIN = 3, /* stage, 0 */
    PREVIEW_EVENT_STAGE_DONE = 4,  /* 0, stage */
} preview_event_t;

/* Codes of PREVIEW_EVENT_RUN_END. 1 with stage 0: the source did not load;
 * 1 with stage d: stage d could not be made (no memory, or over the budget);
 * 2: interrupted before stage d. Both are followed by 0 with the first stage
 * not computed, which alone tells the owner that new stages are ready. */
#define PREVIEW_END_DONE 0
#define PREVIEW_END_FAILED 1
#define PREVIEW_END_INTERRUPTED 2

/* What preview_lock_shown found for a stage besides an image: the stage is
 * still to be made (the display keeps what it shows while it shows this
 * photo), nothing can be shown (no current file, one that does not load, a
 * stage past 64), or the stage cannot be held within the memory budget. */
#define PREVIEW_SHOW_NONE (-1)
#define PREVIEW_SHOW_PENDING (-2)
#define PREVIEW_SHOW_TOO_LARGE (-3)

/* Called on the worker thread. */
typedef void (*preview_notify_callback_t)(void *owner, int event, intptr_t value1, intptr_t value2);

struct sn_thread;
struct sn_thread_mutex;

typedef struct preview {
    preview_notify_callback_t notify;
    filter_list_callback_t filters_callback;
    void *owner;
    fileman_t *fileman; /* the batch engine's list, borrowed */

    /* Guarded by mutex: the worker replaces slots under it, the interface
     * reads them under it; the worker reads its own slots without it. */
    sn_image_t *images[PREVIEW_STAGE_COUNT];
    /* A stage refused before it was made is the picture it was given: its
     * slot borrows the image of the stage before it, which owns it. */
    bool borrowed[PREVIEW_STAGE_COUNT];
    struct sn_thread_mutex *mutex;
    /* Whether images[0] holds a source, written with the slot: the schedule
     * asks it without the mutex, which the display may hold for as long as
     * it copies a large stage out. */
    std::atomic<bool> source_stored;
    /* Counts the pictures that stage 0 has held, written with the slot, so
     * that the display can tell a picture of another photo from one of
     * this photo's. */
    std::atomic<unsigned> source_serial;
    /* Set while the current file does not load; cleared when a file loads
     * or another becomes current. Written by the worker only. */
    std::atomic<bool> load_failed;

    /* Every change of photo or pipeline takes the next clock value, and
     * epoch[k] is the value of the last change that reaches stage k (a change
     * at stage j reaches j..64). A run reads the clock before it asks for its
     * filters; a slot it stores stands while epoch[k] <= made[k]. */
    std::atomic<uint64_t> clock;
    std::atomic<uint64_t> epoch[PREVIEW_STAGE_COUNT];
    /* Guarded by mutex, written with the slots: the clock value of the run
     * that made each slot (0 for none); the first stage the last run could
     * not hold within the budget (-1 for none) and that run's value; the
     * number of filters the last run got and its value. */
    uint64_t made[PREVIEW_STAGE_COUNT];
    int unheld;
    uint64_t unheld_made;
    int filter_count;
    uint64_t count_made;
    /* A stage that stood and was let go for room: made again, from the
     * nearest stage kept before it, once a tab asks for it. Written by the
     * worker under mutex, read by preview_set_stage. */
    std::atomic<bool> let_go[PREVIEW_STAGE_COUNT];

    /* Worker only: mirrors the slots (0 for a borrowed or let-go one). */
    size_t stage_bytes[PREVIEW_STAGE_COUNT];
    /* What the worker may hold at once: the stages kept, the stage being
     * made and the blocks it keeps for reuse (a quarter of the physical
     * memory; set before the worker is enabled). */
    std::atomic<size_t> memory_budget;

    /* The schedule, guarded by schedule_mutex (which may be taken while
     * mutex is held, never the other way round).
     * last: stages 0..last are valid for the current file and pipeline.
     * next: the stage the next run starts from; -1 when nothing is pending.
     * dirty: the lowest stage invalidated since the current run began, so the
     * run knows which of the stages it stores are already stale.
     * generation: counts changes of file or pipeline. */
    struct sn_thread_mutex *schedule_mutex;
    /* The path whose picture stage 0 holds; null while none is loaded.
     * Written by the worker only, so the worker reads it without the lock. */
    char *source_path;
    int last;
    int next;
    int dirty;
    unsigned generation;
    /* From the moment a run takes the schedule until its bookkeeping is done,
     * just before it tells the owner that it has ended: the stages it has yet
     * to store are still to come. */
    bool run_open;

    /* A source that failed to load is tried again only when the file on disk,
     * the selection or the pipeline changes. Worker only. */
    char *failed_path;
    unsigned failed_generation;
    int64_t failed_mtime_ns;
    int64_t failed_size;

    struct sn_thread *thread;
    sem_t wake;  /* posted with every command and schedule; the idle wait ends early */
    sem_t taken; /* posted by the worker whenever it has cleared command bits */
    /* Pending commands as a set: bit (1 << command). Posters set their bit,
     * the worker clears the bits it has taken; exit stays set. */
    std::atomic<int> command;
    std::atomic<int> result; /* cleared by the poster, never written by the worker */
    std::atomic<int> enabled;
    std::atomic<int> wanted;
    std::atomic<int> exited; /* set by the worker as the last thing it touches */
    /* Runs begun and runs ended (filters destroyed); equal while the worker
     * is outside any run. Written by the worker only. */
    std::atomic<unsigned> runs_begun;
    std::atomic<unsigned> runs_ended;
} preview_t;

preview_t *preview_create(preview_notify_callback_t notify, filter_list_callback_t filters_callback,
                          void *owner);
/* Asks the worker to end and returns at once: a run ends before its next
 * stage, a decode at its next row, a filter at work only once it is done. */
void preview_ask_exit(preview_t *preview);
/* Ends the worker, asked as preview_ask_exit does and waited for up to
 * timeout_ms (5 s unless given), and frees the record: 0. -1 when the worker did not end (a
 * filter at work): the record is then left in place, and whatever the worker
 * may still touch (the owner, the filters it was given) must not be freed
 * either. */
int preview_destroy(preview_t *preview, int timeout_ms = 5000);

/* Post a command and wait up to 1000 x 5 ms for the worker to take it: 0, or
 * -1 on time-out (the command stays posted). */
int preview_enable(preview_t *preview);
int preview_disable(preview_t *preview);
/* Re-check the current file; posted without waiting. When another photo has
 * become current, every stage of the old one stops standing at once and the
 * run in progress is cut before its next stage. */
int preview_update_file(preview_t *preview);

/* Schedule a recomputation from stage from; with wait > 0 also interrupt the
 * run in progress and wait for the worker to take the interrupt, with wait < 0
 * interrupt it without waiting. 0. */
int preview_invalidate(preview_t *preview, int from, int wait);
/* The last stage the display needs; schedules what is missing up to it. 0. */
int preview_set_stage(preview_t *preview, int stage);

/* Returns once every run that had begun when it was called has ended, its
 * filters destroyed, so that nothing those filters borrowed is in use. With
 * timeout_ms > 0 such a run is interrupted before its next stage (the stages
 * it had yet to compute stay scheduled) and waited for in 5 ms steps: 0, or
 * -1 on time-out. With 0 it only looks: 0 when no such run is going, else -1. */
int preview_wait_idle(preview_t *preview, int timeout_ms);

/* Takes the preview mutex and returns the stage's image, or releases it again
 * and returns null when the stage has none (or is outside 0..64). */
sn_image_t *preview_lock_image(preview_t *preview, int stage);
/* What the display shows for stage, judged with the slots in one snapshot:
 * its image when it stands for the current photo and pipeline (past the last
 * filter, the last stage, which is what the batch writes); none with *shown
 * PREVIEW_SHOW_PENDING while it is to be made; PREVIEW_SHOW_TOO_LARGE when
 * the last run could not hold it within the memory budget; PREVIEW_SHOW_NONE
 * when nothing can be shown. An image is returned with the preview mutex
 * held, as preview_lock_image does, and *shown gets its stage. *source (may
 * be null) gets the source serial of the photo the stages stand for, 0 when
 * the photo has changed; *made (may be null) what preview_shown_stands asks. */
sn_image_t *preview_lock_shown(preview_t *preview, int stage, int *shown, unsigned *source,
                               uint64_t *made = nullptr);
void preview_unlock_image(preview_t *preview);
/* Whether a picture that preview_lock_shown gave for stage shown still
 * stands: nothing has changed the photo or the pipeline up to it since. */
bool preview_shown_stands(preview_t *preview, int shown, unsigned source, uint64_t made);

/* The worker's thread procedure. */
int preview_proc(void *param, const std::atomic<int> *stop);

#endif
