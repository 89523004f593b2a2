/*
 * preview: preview_create, preview_ask_exit, preview_destroy, preview_enable,
 * preview_disable,
 * preview_update_file, preview_invalidate, preview_set_stage,
 * preview_wait_idle, preview_lock_image, preview_lock_shown, preview_unlock_image and the
 * worker preview_proc.
 * Leans on sn_thread (worker, mutexes), the file list of the batch engine,
 * sn_image (load, clone) and imagefilter (the owner's filters).
 */
#include "preview.h"
#include "stagebound.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <new>

#include "base/sn_log.h"
#include "base/sn_thread.h"
#include "filter/imagefilter.h"

namespace
{

const int k_idle_ms = 50;
/* Kept blocks wait this long for the next photo before they go back. */
const int k_release_ms = 1000;
const int k_post_sleep_ms = 5;
/* How long a poster waits for the worker to take its command. */
const int k_post_timeout_ms = 5000;
const int k_no_stage = PREVIEW_STAGE_COUNT; /* "dirty" when nothing was invalidated */
/* Where the machine does not say how much memory it has. */
const size_t k_default_budget = (size_t)1 << 30;

int command_bit(int command)
{
    return 1 << command;
}

void sleep_ms(int milliseconds)
{
    struct timespec span = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&span, &span) != 0 && errno == EINTR) {
    }
}

void wake_worker(preview_t *preview)
{
    sem_post(&preview->wake);
}

/* The monotonic time milliseconds from now, for sem_clockwait. */
struct timespec deadline_after(int milliseconds)
{
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    return until;
}

/* Waits up to milliseconds for a wake-up, then takes every other pending one,
 * so that a burst of schedules costs one cycle. */
void idle_wait(preview_t *preview, int milliseconds)
{
    const struct timespec until = deadline_after(milliseconds);
    while (sem_clockwait(&preview->wake, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {
    }
    while (sem_trywait(&preview->wake) == 0) {
    }
}

/* A quarter of the memory: with 16 GB, four stages of a 100-megapixel photo
 * and the blocks a filter makes beside them fit with room to spare, and the
 * rest of the desktop keeps three quarters. */
size_t default_budget(void)
{
    long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return k_default_budget;
    return (size_t)pages / 4 * (size_t)page_size;
}

void notify(preview_t *preview, int event, intptr_t value1, intptr_t value2)
{
    if (preview->notify)
        preview->notify(preview->owner, event, value1, value2);
}

/* Enable and disable cancel each other, so the later one wins; every other
 * pending command stays. */
void set_command(preview_t *preview, int command)
{
    int bit = command_bit(command);
    int cancel = command == PREVIEW_COMMAND_ENABLE    ? command_bit(PREVIEW_COMMAND_DISABLE)
                 : command == PREVIEW_COMMAND_DISABLE ? command_bit(PREVIEW_COMMAND_ENABLE)
                                                      : 0;
    int old = preview->command.load(std::memory_order_acquire);
    while (!preview->command.compare_exchange_weak(old, (old | bit) & ~cancel,
                                                   std::memory_order_acq_rel)) {
    }
}

/* Tells a poster waiting in wait_taken to look at the command bits again. */
void commands_taken(preview_t *preview)
{
    sem_post(&preview->taken);
}

/* Waits until the worker has taken a command posted with its result cleared:
 * the result, or -1 on time-out. The worker says when it has cleared bits,
 * so that the poster goes on as soon as its own bit is gone. What earlier
 * commands left is taken first: a post made after that follows a clear that
 * the first look may have missed. */
int wait_taken(preview_t *preview, int command)
{
    int bit = command_bit(command);
    const struct timespec until = deadline_after(k_post_timeout_ms);
    while (sem_trywait(&preview->taken) == 0) {
    }
    for (;;) {
        if (!(preview->command.load(std::memory_order_acquire) & bit))
            return preview->result.load(std::memory_order_acquire);
        if (sem_clockwait(&preview->taken, CLOCK_MONOTONIC, &until) != 0 && errno != EINTR)
            return (preview->command.load(std::memory_order_acquire) & bit)
                       ? -1
                       : preview->result.load(std::memory_order_acquire);
    }
}

int post_command(preview_t *preview, int command, bool wait)
{
    set_command(preview, command);
    if (wait)
        preview->result.store(0, std::memory_order_release);
    wake_worker(preview);
    return wait ? wait_taken(preview, command) : 0;
}

/* The stages from `from` on stop standing now, for the display too,
 * whatever the worker is doing. */
void bump_epochs(preview_t *preview, int from)
{
    const uint64_t now = preview->clock.fetch_add(1, std::memory_order_acq_rel) + 1;
    for (int i = from < PREVIEW_STAGE_COUNT ? from : PREVIEW_MAX_STAGE; i < PREVIEW_STAGE_COUNT;
         i++)
        preview->epoch[i].store(now, std::memory_order_release);
}

/* Makes every stage from `from` on pending. The schedule starts at the first
 * stage that is not valid, never past it, so that no run starts from a stage
 * that was never computed. */
void schedule_locked(preview_t *preview, int from, bool have_source, bool changed)
{
    if (from < 0 || !have_source)
        from = 0;
    if (changed) {
        bump_epochs(preview, from);
        preview->generation++;
        if (from < preview->dirty)
            preview->dirty = from;
        if (preview->last >= from)
            preview->last = from - 1;
    }
    if (preview->next >= 0 && preview->next <= from)
        return;
    int start = preview->last + 1 < from ? preview->last + 1 : from;
    preview->next = start;
}

bool have_source(preview_t *preview)
{
    return preview->source_stored.load(std::memory_order_acquire);
}

/* Takes stages first..64 out of their slots under the mutex and frees them
 * after it, so that the display never waits for the freeing. */
void release_stages(preview_t *preview, int first)
{
    sn_image_t *old[PREVIEW_STAGE_COUNT] = {};
    sn_thread_mutex_lock(preview->mutex);
    for (int i = first; i < PREVIEW_STAGE_COUNT; i++) {
        old[i] = preview->borrowed[i] ? NULL : preview->images[i];
        preview->images[i] = NULL;
        preview->borrowed[i] = false;
        preview->made[i] = 0;
        preview->let_go[i].store(false, std::memory_order_release);
    }
    if (preview->unheld >= first)
        preview->unheld = -1;
    if (first == 0) {
        preview->filter_count = -1;
        preview->source_stored.store(false, std::memory_order_release);
        preview->source_serial.fetch_add(1, std::memory_order_acq_rel);
        sn_thread_mutex_lock(preview->schedule_mutex);
        free(preview->source_path);
        preview->source_path = NULL;
        sn_thread_mutex_unlock(preview->schedule_mutex);
    }
    sn_thread_mutex_unlock(preview->mutex);
    for (int i = first; i < PREVIEW_STAGE_COUNT; i++) {
        sn_image_destroy(old[i]);
        preview->stage_bytes[i] = 0;
    }
}

/* The slots after stage that borrowed its image let go of it: it is going.
 * They stay as marks, to be made again, when their stage stood. Called with
 * the mutex held. */
void return_borrowed(preview_t *preview, int stage)
{
    for (int i = stage + 1; i < PREVIEW_STAGE_COUNT && preview->borrowed[i]; i++) {
        preview->images[i] = NULL;
        preview->borrowed[i] = false;
        preview->let_go[i].store(preview->made[i] != 0, std::memory_order_release);
    }
}

void set_slot(preview_t *preview, int stage, sn_image_t *image, bool borrowed, uint64_t made)
{
    preview->images[stage] = image;
    preview->borrowed[stage] = borrowed;
    preview->made[stage] = made;
    preview->let_go[stage].store(false, std::memory_order_release);
    if (preview->unheld >= 0 && preview->unheld <= stage)
        preview->unheld = -1;
}

/* made is the clock value of the run that made the image. Returns the image
 * it replaced, for the caller to free outside the mutex; null for none or a
 * borrowed one. */
sn_image_t *store_stage(preview_t *preview, int stage, sn_image_t *image, uint64_t made)
{
    sn_thread_mutex_lock(preview->mutex);
    sn_image_t *old = preview->borrowed[stage] ? NULL : preview->images[stage];
    return_borrowed(preview, stage);
    set_slot(preview, stage, image, false, made);
    if (stage == 0) {
        preview->source_stored.store(image != NULL, std::memory_order_release);
        preview->source_serial.fetch_add(1, std::memory_order_acq_rel);
    }
    sn_thread_mutex_unlock(preview->mutex);
    preview->stage_bytes[stage] = stage_image_bytes(image);
    return old;
}

/* A stage that is the picture it was given costs no copy: it borrows the
 * stage before it. Returns the image it replaced, as store_stage does. */
sn_image_t *store_unchanged(preview_t *preview, int stage, uint64_t made)
{
    sn_thread_mutex_lock(preview->mutex);
    sn_image_t *old = preview->borrowed[stage] ? NULL : preview->images[stage];
    return_borrowed(preview, stage);
    set_slot(preview, stage, preview->images[stage - 1], true, made);
    sn_thread_mutex_unlock(preview->mutex);
    preview->stage_bytes[stage] = 0;
    return old;
}

bool stage_stands(const preview_t *preview, int stage)
{
    return preview->made[stage] != 0 &&
           preview->epoch[stage].load(std::memory_order_acquire) <= preview->made[stage];
}

/* Lets go of the picture of stage (and of the slots that borrow it) to make
 * room. A stage that stood becomes a mark, made again when a tab asks for it;
 * one that no longer stood is simply gone. Freed outside the mutex. */
void let_go_stage(preview_t *preview, int stage)
{
    sn_thread_mutex_lock(preview->mutex);
    sn_image_t *old = preview->borrowed[stage] ? NULL : preview->images[stage];
    return_borrowed(preview, stage);
    const bool stood = stage_stands(preview, stage);
    preview->images[stage] = NULL;
    preview->borrowed[stage] = false;
    if (!stood)
        preview->made[stage] = 0;
    preview->let_go[stage].store(stood, std::memory_order_release);
    sn_thread_mutex_unlock(preview->mutex);
    sn_image_destroy(old);
    preview->stage_bytes[stage] = 0;
}

/* The slot whose picture stage shows: itself, or the one it borrows from. */
int owner_of(const preview_t *preview, int stage)
{
    while (stage > 0 && preview->borrowed[stage])
        stage--;
    return stage;
}

size_t kept_bytes(const preview_t *preview)
{
    size_t total = 0;
    for (size_t bytes : preview->stage_bytes)
        total += bytes;
    return total;
}

/* index, when given, takes the list place the path was copied from. */
char *current_path(preview_t *preview, int *index = NULL)
{
    const int current = fileman_get_current(preview->fileman);
    if (index)
        *index = current;
    return fileman_copy_path(preview->fileman, current);
}

/* The stages of another file must not stand under this file's path: they go,
 * and with them the source path, before anything else of the new file. */
void forget_file(preview_t *preview)
{
    release_stages(preview, 0);
    preview->load_failed.store(false, std::memory_order_release);
}

void file_check(preview_t *preview)
{
    char *path = current_path(preview);
    if (!path) {
        /* The list has emptied: the last photo's stages no longer stand for
         * anything the user has, and the owner hears that they went. */
        if (preview->source_path || have_source(preview) ||
            preview->load_failed.load(std::memory_order_acquire)) {
            forget_file(preview);
            sn_thread_mutex_lock(preview->schedule_mutex);
            preview->last = -1;
            preview->next = -1;
            sn_thread_mutex_unlock(preview->schedule_mutex);
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_DONE, 0);
        }
        return;
    }
    bool same =
        preview->source_path && strcmp(preview->source_path, path) == 0 && stage_stands(preview, 0);
    free(path);
    if (same)
        return;
    forget_file(preview);
    sn_thread_mutex_lock(preview->schedule_mutex);
    preview->last = -1;
    schedule_locked(preview, 0, false, true);
    sn_thread_mutex_unlock(preview->schedule_mutex);
}

bool file_state(const char *path, int64_t *mtime_ns, int64_t *size)
{
    struct stat status;
    if (stat(path, &status) != 0) {
        *mtime_ns = -1;
        *size = -1;
        return false;
    }
    *mtime_ns = (int64_t)status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec;
    *size = (int64_t)status.st_size;
    return true;
}

void forget_failure(preview_t *preview)
{
    free(preview->failed_path);
    preview->failed_path = NULL;
}

/* mtime_ns and size are the file's state from before the load was tried: a
 * file replaced while it was being read counts as changed. */
void remember_failure(preview_t *preview, const char *path, unsigned generation, int64_t mtime_ns,
                      int64_t size)
{
    forget_failure(preview);
    preview->failed_path = strdup(path);
    preview->failed_generation = generation;
    preview->failed_mtime_ns = mtime_ns;
    preview->failed_size = size;
}

/* True while the file that failed to load is still selected, unchanged on
 * disk, and neither file nor pipeline changed since. */
bool failure_stands(preview_t *preview, const char *path, unsigned generation)
{
    if (!preview->failed_path || strcmp(preview->failed_path, path) != 0 ||
        preview->failed_generation != generation)
        return false;
    int64_t mtime_ns, size;
    file_state(path, &mtime_ns, &size);
    return mtime_ns == preview->failed_mtime_ns && size == preview->failed_size;
}

void destroy_filters(QList<imagefilter_t *> &filters)
{
    for (imagefilter_t *filter : filters)
        if (filter)
            imagefilter_destroy(filter);
    filters.clear();
}

/* Makes room for `bytes` more while stage is made, letting go of what is not
 * on show: the blocks kept for reuse, then the stages that no longer stand,
 * then those that stand, nearest the source first, but never the source, the
 * stage's input or the stage the tab asks for. False when those cannot fit
 * beside the bytes. */
bool make_room(preview_t *preview, int stage, size_t bytes)
{
    const size_t budget = preview->memory_budget.load(std::memory_order_acquire);
    const int input = owner_of(preview, stage - 1);
    const int wanted = preview->wanted.load(std::memory_order_acquire);
    const int shown = wanted >= 0 && wanted < stage ? owner_of(preview, wanted) : 0;
    const int kept[3] = {0, input, shown != input ? shown : 0};
    size_t needed = bytes;
    for (int i = 0; i < 3; i++) {
        const size_t more = i == 0 || kept[i] != 0 ? preview->stage_bytes[kept[i]] : 0;
        if (needed > budget || more > budget - needed)
            return false;
        needed += more;
    }
    auto fits = [&](size_t cached) {
        const size_t held = kept_bytes(preview);
        return held <= budget && cached <= budget - held && bytes <= budget - held - cached;
    };
    if (fits(sn_image_cache_kept()))
        return true;
    /* What is let go lands in the worker's cache of blocks, which goes last,
     * whole. */
    for (int pass = 0; pass < 2 && !fits(0); pass++) {
        for (int i = 1; i < PREVIEW_STAGE_COUNT && !fits(0); i++) {
            if (i == input || i == shown || preview->borrowed[i] || !preview->images[i])
                continue;
            sn_thread_mutex_lock(preview->mutex);
            const bool stands = stage_stands(preview, i);
            sn_thread_mutex_unlock(preview->mutex);
            if (pass == 0 && stands)
                continue;
            let_go_stage(preview, i);
        }
    }
    sn_image_cache_release();
    return fits(sn_image_cache_kept());
}

/* The stage cannot be held within the budget: it and the stages after it are
 * not shown until a change lets them be tried again. */
void refuse_stage(preview_t *preview, int stage, uint64_t made)
{
    sn_thread_mutex_lock(preview->mutex);
    preview->unheld = stage;
    preview->unheld_made = made;
    sn_thread_mutex_unlock(preview->mutex);
}

/* What making a stage of input with filter needs, told from the filter's
 * settings: *kept, the larger of the copy of its input and the stage it
 * becomes, which stands beside the stages kept; *making, the copy and the
 * largest frame the filter makes beside it (none for a kind that works in
 * place), which the stage holds at once while it is made. Only the copy when
 * the kind cannot tell: the stage is then judged once it is made. SIZE_MAX
 * for sizes that do not fit a size_t. */
void stage_needs(const imagefilter_t *filter, const sn_image_t *input, size_t *kept, size_t *making)
{
    const size_t copy = stage_image_bytes(input);
    *kept = *making = copy;
    int64_t width = input->width, height = input->height, most = 0;
    int alpha = input->has_alpha;
    if (!filter || copy == 0 ||
        imagefilter_predict_size(filter, &width, &height, &alpha, &most) != 0)
        return;
    const size_t per_pixel = copy / ((size_t)input->width * (size_t)input->height);
    size_t result, made;
    if (sn_size_mul((size_t)width * (size_t)height, per_pixel, &result) != 0 ||
        sn_size_mul((size_t)most, per_pixel, &made) != 0 || made > SIZE_MAX - copy) {
        *kept = *making = SIZE_MAX;
        return;
    }
    if (result > copy)
        *kept = result;
    if (width != input->width || height != input->height ||
        most > (int64_t)input->width * input->height)
        *making = copy + made;
}

/* Records that stage is stored: it extends the valid prefix when nothing
 * before it changed during the run. */
void stage_stored(preview_t *preview, int stage)
{
    sn_thread_mutex_lock(preview->schedule_mutex);
    if (stage < preview->dirty && preview->last == stage - 1)
        preview->last = stage;
    sn_thread_mutex_unlock(preview->schedule_mutex);
}

/* A schedule that the run has met (its stages stored valid) is done; one made
 * during the run for a stage it computed with the old filters stays. */
void run_ended(preview_t *preview)
{
    sn_thread_mutex_lock(preview->schedule_mutex);
    if (preview->next >= 0 && preview->next <= preview->last)
        preview->next = preview->last + 1;
    if (preview->next > PREVIEW_MAX_STAGE)
        preview->next = -1;
    preview->dirty = k_no_stage;
    preview->run_open = false;
    sn_thread_mutex_unlock(preview->schedule_mutex);
}

void run(preview_t *preview, char *path, int index)
{
    /* The failure check looks at the disk, so it runs without the lock; a
     * change made meanwhile is seen in the next cycle. */
    sn_thread_mutex_lock(preview->schedule_mutex);
    unsigned generation = preview->generation;
    sn_thread_mutex_unlock(preview->schedule_mutex);
    if (failure_stands(preview, path, generation))
        return;

    sn_thread_mutex_lock(preview->schedule_mutex);
    int from = preview->next;
    if (from > preview->last + 1)
        from = preview->last + 1;
    generation = preview->generation;
    if (from < 0) {
        sn_thread_mutex_unlock(preview->schedule_mutex);
        return;
    }
    preview->next = -1;
    preview->dirty = k_no_stage;
    preview->run_open = true;
    /* An interrupt posted together with this schedule was meant for the run
     * before it, not for the run that computes it. */
    preview->command.fetch_and(~command_bit(PREVIEW_COMMAND_INTERRUPT), std::memory_order_acq_rel);
    sn_thread_mutex_unlock(preview->schedule_mutex);
    commands_taken(preview);

    if (!preview->source_path || strcmp(preview->source_path, path) != 0 ||
        !stage_stands(preview, 0)) {
        /* Another file became current without a re-check, or another photo
         * was made current and this one again since it was loaded: none of
         * the stages stands for it any more. */
        if (preview->source_path) {
            forget_file(preview);
            sn_thread_mutex_lock(preview->schedule_mutex);
            preview->last = -1;
            bump_epochs(preview, 0);
            sn_thread_mutex_unlock(preview->schedule_mutex);
        }
        from = 0;
    }
    /* A stage is computed from the one before it; start where that exists:
     * a stage let go for room is made again from the nearest one kept. */
    while (from > 0 && !preview->images[from - 1])
        from--;

    /* Read before the filters are asked for: a change made after this is a
     * change the stages of this run do not have. */
    const uint64_t made = preview->clock.load(std::memory_order_acquire);
    QList<imagefilter_t *> filters;
    if (preview->filters_callback)
        preview->filters_callback(preview->owner, QString::fromUtf8(path), index, filters);
    int count = 0;
    while (count < filters.size() && filters[count])
        count++;
    notify(preview, PREVIEW_EVENT_RUN_BEGIN, (intptr_t)path, count);

    if (from == 0) {
        /* Decoded outside the preview mutex; the swap below is a pointer
         * store. */
        int64_t mtime_ns, size;
        file_state(path, &mtime_ns, &size);
        sn_image_t *source = sn_image_create_from_file(path, -1);
        if (!source) {
            remember_failure(preview, path, generation, mtime_ns, size);
            preview->load_failed.store(true, std::memory_order_release);
            sn_thread_mutex_lock(preview->schedule_mutex);
            preview->last = -1;
            if (preview->next < 0)
                preview->next = 0;
            preview->dirty = k_no_stage;
            preview->run_open = false;
            sn_thread_mutex_unlock(preview->schedule_mutex);
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_FAILED, 0);
            destroy_filters(filters);
            return;
        }
        forget_failure(preview);
        preview->load_failed.store(false, std::memory_order_release);
        sn_image_destroy(store_stage(preview, 0, source, made));
        sn_thread_mutex_lock(preview->schedule_mutex);
        free(preview->source_path);
        preview->source_path = strdup(path);
        sn_thread_mutex_unlock(preview->schedule_mutex);
        stage_stored(preview, 0);
        from = 1;
    }
    sn_thread_mutex_lock(preview->mutex);
    preview->filter_count = count;
    preview->count_made = made;
    sn_thread_mutex_unlock(preview->mutex);

    /* The image a stage replaced is freed after the next notification: the
     * owner hears of the new stage without waiting for a large free, and it is
     * gone before the next stage's memory is counted. */
    sn_image_t *replaced = NULL;
    int stage = from;
    /* Judged before the work: a stage that would grow past the photo's bound
     * is refused before it is made, where it could cost seconds and
     * gigabytes, and it shows the picture it was given, as any filter that
     * fails does; the stages after it go on from that picture. */
    const size_t bound = stage_bytes_bound(preview->stage_bytes[0]);
    bool past[PREVIEW_MAX_STAGE] = {};
    stage_walk(filters, count < PREVIEW_MAX_STAGE ? count : PREVIEW_MAX_STAGE, preview->images[0],
               bound, "preview_proc", past, nullptr, nullptr);
    while (stage <= count && stage <= preview->wanted.load(std::memory_order_acquire) &&
           stage <= PREVIEW_MAX_STAGE) {
        sn_image_destroy(replaced);
        replaced = NULL;
        int commands = preview->command.load(std::memory_order_acquire);
        if (commands & command_bit(PREVIEW_COMMAND_EXIT)) {
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_INTERRUPTED, stage);
            break;
        }
        if (commands & command_bit(PREVIEW_COMMAND_INTERRUPT)) {
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_INTERRUPTED, stage);
            preview->command.fetch_and(~command_bit(PREVIEW_COMMAND_INTERRUPT),
                                       std::memory_order_acq_rel);
            commands_taken(preview);
            break;
        }
        notify(preview, PREVIEW_EVENT_STAGE_BEGIN, stage, 0);
        if (past[stage - 1]) {
            replaced = store_unchanged(preview, stage, made);
            stage_stored(preview, stage);
            notify(preview, PREVIEW_EVENT_STAGE_DONE, 0, stage);
            stage++;
            continue;
        }
        const sn_image_t *input = preview->images[stage - 1];
        /* Judged from the sizes before any of it is made: what the stage
         * holds while it is made must fit beside the source, its input and
         * the stage on show, once everything else has been let go. */
        size_t kept, making;
        stage_needs(filters[stage - 1], input, &kept, &making);
        if (!make_room(preview, stage, making)) {
            sn_log(3, NULL, "preview_proc", __LINE__,
                   "stage %d over the memory budget FAILED! needs:%zu, kept:%zu, budget:%zu\n",
                   stage, making, kept_bytes(preview), preview->memory_budget.load());
            refuse_stage(preview, stage, made);
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_FAILED, stage);
            break;
        }
        sn_image_t *copy = sn_image_clone(input);
        if (!copy) {
            refuse_stage(preview, stage, made);
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_FAILED, stage);
            break;
        }
        /* A filter that fails leaves its stage equal to the one before. */
        sn_image_set_growth_bound(bound);
        imagefilter_execute(filters[stage - 1], copy);
        const bool refused = sn_image_growth_refused();
        sn_image_set_growth_bound(0);
        /* A stage that outgrew the photo's bound all the same (a kind whose
         * size could not be told) is refused as well; the filter may have
         * changed the copy, so the stage is the picture it was given. */
        const size_t bytes = stage_image_bytes(copy);
        if (refused || bytes > bound) {
            sn_log(3, NULL, "preview_proc", __LINE__,
                   "stage %d over its bound FAILED! bytes:%zu, bound:%zu\n", stage, bytes, bound);
            sn_image_destroy(copy);
            replaced = store_unchanged(preview, stage, made);
            stage_stored(preview, stage);
            notify(preview, PREVIEW_EVENT_STAGE_DONE, 0, stage);
            stage++;
            continue;
        }
        /* A kind whose size could not be told is judged once it is made. */
        if (bytes > kept && !make_room(preview, stage, bytes)) {
            sn_log(3, NULL, "preview_proc", __LINE__,
                   "stage %d over the memory budget FAILED! bytes:%zu, kept:%zu, budget:%zu\n",
                   stage, bytes, kept_bytes(preview), preview->memory_budget.load());
            sn_image_destroy(copy);
            refuse_stage(preview, stage, made);
            notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_FAILED, stage);
            break;
        }
        replaced = store_stage(preview, stage, copy, made);
        stage_stored(preview, stage);
        notify(preview, PREVIEW_EVENT_STAGE_DONE, 0, stage);
        stage++;
    }
    /* The bookkeeping is done before the owner hears of the end, so that what
     * it asks then is what stands. */
    run_ended(preview);
    notify(preview, PREVIEW_EVENT_RUN_END, PREVIEW_END_DONE, stage);
    sn_image_destroy(replaced);
    destroy_filters(filters);
}

bool work_pending(preview_t *preview)
{
    sn_thread_mutex_lock(preview->schedule_mutex);
    bool pending = preview->next >= 0;
    sn_thread_mutex_unlock(preview->schedule_mutex);
    return pending;
}

void free_record(preview_t *preview)
{
    for (int i = 0; i < PREVIEW_STAGE_COUNT; i++)
        if (!preview->borrowed[i])
            sn_image_destroy(preview->images[i]);
    free(preview->source_path);
    free(preview->failed_path);
    sn_thread_mutex_destroy(preview->schedule_mutex);
    sn_thread_mutex_destroy(preview->mutex);
    sem_destroy(&preview->taken);
    sem_destroy(&preview->wake);
    delete preview;
}

} // namespace

int preview_proc(void *param, const std::atomic<int> *stop)
{
    (void)stop; /* the worker ends on its exit command only */
    preview_t *preview = (preview_t *)param;
    const int taken_bits =
        command_bit(PREVIEW_COMMAND_ENABLE) | command_bit(PREVIEW_COMMAND_INTERRUPT) |
        command_bit(PREVIEW_COMMAND_DISABLE) | command_bit(PREVIEW_COMMAND_UPDATE_FILE);
    /* Blocks freed in a run are kept for its next stages and the next photo,
     * and given back once the worker has had nothing to do for a while. */
    sn_image_cache_enable();
    struct timespec last_run = {0, 0};
    bool kept = false;
    for (;;) {
        int commands = preview->command.load(std::memory_order_acquire);
        if (commands & command_bit(PREVIEW_COMMAND_EXIT)) {
            sn_log(2, NULL, "preview_proc", __LINE__, "exit!\n");
            /* Last touch of the record: the destroyer may free it now. */
            preview->exited.store(1, std::memory_order_release);
            return 0;
        }
        if (commands & command_bit(PREVIEW_COMMAND_ENABLE))
            preview->enabled.store(1, std::memory_order_release);
        if (commands & command_bit(PREVIEW_COMMAND_DISABLE))
            preview->enabled.store(0, std::memory_order_release);
        if (commands & command_bit(PREVIEW_COMMAND_UPDATE_FILE))
            file_check(preview);
        /* Clears only what was taken: a command posted meanwhile stays. */
        if (commands & taken_bits) {
            preview->command.fetch_and(~(commands & taken_bits), std::memory_order_acq_rel);
            commands_taken(preview);
        }

        if (preview->enabled.load(std::memory_order_acquire) && work_pending(preview)) {
            int index = -1;
            char *path = current_path(preview, &index);
            if (path) {
                /* Counted before the filters are asked for: a waiter that
                 * took an operation out of the pipeline and then sees this
                 * count unchanged knows that no run can hold its filters. */
                preview->runs_begun.fetch_add(1, std::memory_order_seq_cst);
                run(preview, path, index);
                clock_gettime(CLOCK_MONOTONIC, &last_run);
                kept = true;
                preview->runs_ended.fetch_add(1, std::memory_order_seq_cst);
                free(path);
            }
        }
        if (preview->command.load(std::memory_order_acquire) & command_bit(PREVIEW_COMMAND_EXIT))
            continue;
        if (kept) {
            struct timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            long long idle_ms = (now.tv_sec - last_run.tv_sec) * 1000LL +
                                (now.tv_nsec - last_run.tv_nsec) / 1000000LL;
            if (idle_ms >= k_release_ms && !work_pending(preview)) {
                sn_image_cache_release();
                kept = false;
            }
        }
        idle_wait(preview, k_idle_ms);
    }
}

preview_t *preview_create(preview_notify_callback_t notify, filter_list_callback_t filters_callback,
                          void *owner)
{
    preview_t *preview = new (std::nothrow) preview_t();
    if (!preview) {
        sn_log(4, NULL, "preview_create", __LINE__, "malloc FAILED! size:%d\n",
               (int)sizeof(preview_t));
        return NULL;
    }
    preview->notify = notify;
    preview->filters_callback = filters_callback;
    preview->owner = owner;
    if (sem_init(&preview->wake, 0, 0) != 0) {
        sn_log(4, NULL, "preview_create", __LINE__, "sem_init FAILED!\n");
        delete preview;
        return NULL;
    }
    if (sem_init(&preview->taken, 0, 0) != 0) {
        sn_log(4, NULL, "preview_create", __LINE__, "sem_init FAILED!\n");
        sem_destroy(&preview->wake);
        delete preview;
        return NULL;
    }
    preview->mutex = sn_thread_mutex_create();
    preview->schedule_mutex = sn_thread_mutex_create();
    if (!preview->mutex || !preview->schedule_mutex) {
        sn_log(4, NULL, "preview_create", __LINE__, "sn_thread_mutex_create FAILED!\n");
        free_record(preview);
        return NULL;
    }
    photobatch_t *batch = photobatch_get_instance();
    preview->fileman = batch ? photobatch_get_fileman(batch) : NULL;
    preview->memory_budget = default_budget();
    preview->wanted.store(PREVIEW_STAGE_COUNT, std::memory_order_relaxed);
    preview->next = -1;
    preview->last = -1;
    preview->dirty = k_no_stage;
    /* A slot made at clock 0 would never stand. */
    preview->clock.store(1, std::memory_order_relaxed);
    preview->unheld = -1;
    preview->filter_count = -1;

    char name[64];
    snprintf(name, sizeof name, "thrdPreviewProc%p", (void *)preview);
    preview->thread = sn_thread_open(name, -1, 0, preview_proc, preview);
    if (!preview->thread) {
        sn_log(4, NULL, "preview_create", __LINE__, "open thread task_proc FAILED!\n");
        free_record(preview);
        return NULL;
    }
    return preview;
}

void preview_ask_exit(preview_t *preview)
{
    if (!preview || !preview->thread)
        return;
    preview->command.fetch_or(command_bit(PREVIEW_COMMAND_EXIT), std::memory_order_acq_rel);
    /* A decode in progress ends at its next row; a run ends before its next
     * stage. */
    sn_thread_ask_stop(preview->thread);
    wake_worker(preview);
}

int preview_destroy(preview_t *preview, int timeout_ms)
{
    if (!preview)
        return 0;
    if (preview->thread) {
        preview_ask_exit(preview);
        sn_thread_close(preview->thread, timeout_ms < 0 ? 0 : timeout_ms);
        preview->thread = NULL;
        /* A worker still inside a filter may touch the record later; leaving
         * it in place beats freeing memory under a running thread. */
        if (!preview->exited.load(std::memory_order_acquire)) {
            sn_log(4, NULL, "preview_destroy", __LINE__,
                   "worker did not end FAILED! record left in place\n");
            return -1;
        }
    }
    free_record(preview);
    return 0;
}

int preview_enable(preview_t *preview)
{
    if (!preview)
        return -1;
    return post_command(preview, PREVIEW_COMMAND_ENABLE, true);
}

int preview_disable(preview_t *preview)
{
    if (!preview)
        return -1;
    return post_command(preview, PREVIEW_COMMAND_DISABLE, true);
}

int preview_update_file(preview_t *preview)
{
    if (!preview)
        return -1;
    /* Judged here, on the caller's thread, so that from now on no stage of
     * the photo before is shown, though the worker may be inside a filter
     * for a while yet. */
    char *path = current_path(preview);
    sn_thread_mutex_lock(preview->schedule_mutex);
    const bool other = preview->source_path && (!path || strcmp(preview->source_path, path) != 0);
    if (other) {
        /* Stage 0 stops standing with the rest: the photo is loaded again
         * even when the one before comes back before the worker looks. */
        preview->last = -1;
        schedule_locked(preview, 0, false, true);
        set_command(preview, PREVIEW_COMMAND_INTERRUPT);
    }
    sn_thread_mutex_unlock(preview->schedule_mutex);
    free(path);
    return post_command(preview, PREVIEW_COMMAND_UPDATE_FILE, false);
}

int preview_invalidate(preview_t *preview, int from, int wait)
{
    if (!preview)
        return -1;
    bool source = have_source(preview);
    sn_thread_mutex_lock(preview->schedule_mutex);
    bool absorbed = preview->next >= 0 && preview->next <= (from < 0 ? 0 : from);
    bool interrupt = wait != 0 && !absorbed;
    /* The interrupt goes in before the schedule, under the same lock that
     * the worker takes the schedule under: a run that has the new schedule
     * has the interrupt cleared with it, so it never cuts its own work. */
    if (interrupt) {
        set_command(preview, PREVIEW_COMMAND_INTERRUPT);
        preview->result.store(0, std::memory_order_release);
    }
    schedule_locked(preview, from, source, true);
    sn_thread_mutex_unlock(preview->schedule_mutex);
    wake_worker(preview);
    if (interrupt && wait > 0)
        wait_taken(preview, PREVIEW_COMMAND_INTERRUPT);
    return 0;
}

int preview_set_stage(preview_t *preview, int stage)
{
    if (!preview)
        return -1;
    preview->wanted.store(stage, std::memory_order_release);
    bool source = have_source(preview);
    sn_thread_mutex_lock(preview->schedule_mutex);
    if (stage > preview->last)
        schedule_locked(preview, preview->last + 1, source, false);
    else if (stage >= 0 && preview->let_go[stage].load(std::memory_order_acquire))
        schedule_locked(preview, stage, source, false);
    sn_thread_mutex_unlock(preview->schedule_mutex);
    wake_worker(preview);
    return 0;
}

int preview_wait_idle(preview_t *preview, int timeout_ms)
{
    if (!preview)
        return -1;
    const unsigned begun = preview->runs_begun.load(std::memory_order_seq_cst);
    auto outside = [&] {
        return (int)(begun - preview->runs_ended.load(std::memory_order_seq_cst)) <= 0;
    };
    if (outside())
        return 0;
    if (timeout_ms <= 0)
        return -1;
    /* The run is cut before its next stage; what it had still to compute is
     * scheduled again from the first stage not valid, so the cut costs the
     * display nothing but the wait. */
    bool source = have_source(preview);
    sn_thread_mutex_lock(preview->schedule_mutex);
    set_command(preview, PREVIEW_COMMAND_INTERRUPT);
    int resume = preview->last + 1;
    if (resume <= PREVIEW_MAX_STAGE && resume <= preview->wanted.load(std::memory_order_acquire))
        schedule_locked(preview, resume, source, false);
    sn_thread_mutex_unlock(preview->schedule_mutex);
    wake_worker(preview);
    for (int waited = 0; waited < timeout_ms; waited += k_post_sleep_ms) {
        if (outside())
            return 0;
        sleep_ms(k_post_sleep_ms);
    }
    if (outside())
        return 0;
    sn_log(3, NULL, "preview_wait_idle", __LINE__, "run still going after %d ms FAILED!\n",
           timeout_ms);
    return -1;
}

sn_image_t *preview_lock_image(preview_t *preview, int stage)
{
    if (!preview || stage < 0 || stage > PREVIEW_MAX_STAGE)
        return NULL;
    sn_thread_mutex_lock(preview->mutex);
    sn_image_t *image = preview->images[stage];
    if (!image)
        sn_thread_mutex_unlock(preview->mutex);
    return image;
}

/* Whether path is the photo the stages stand for. Takes the schedule mutex,
 * which may be taken while the preview mutex is held. */
bool source_is(preview_t *preview, const char *path)
{
    sn_thread_mutex_lock(preview->schedule_mutex);
    const bool same = path && preview->source_path && strcmp(preview->source_path, path) == 0;
    sn_thread_mutex_unlock(preview->schedule_mutex);
    return same;
}

sn_image_t *preview_lock_shown(preview_t *preview, int stage, int *shown, unsigned *source,
                               uint64_t *made)
{
    if (!preview || !shown) {
        sn_log(4, NULL, "preview_lock_shown", __LINE__, "argument is null\n");
        return NULL;
    }
    *shown = PREVIEW_SHOW_NONE;
    if (source)
        *source = 0;
    if (made)
        *made = 0;
    if (stage < 0)
        return NULL;
    /* A file that does not load is tried again only when something changes:
     * its schedule is no promise of a stage, and nothing stands for it. */
    if (preview->load_failed.load(std::memory_order_acquire))
        return NULL;
    char *path = current_path(preview);
    if (!path)
        return NULL;

    /* One snapshot: the slots and what they were made from are written
     * under this mutex, and a change reaches the epochs before anything
     * else of it. */
    sn_thread_mutex_lock(preview->mutex);
    const bool this_photo = source_is(preview, path) && stage_stands(preview, 0);
    free(path);
    *shown = PREVIEW_SHOW_PENDING;
    if (!this_photo) {
        sn_thread_mutex_unlock(preview->mutex);
        return NULL;
    }
    if (source)
        *source = preview->source_serial.load(std::memory_order_acquire);
    /* Past the last filter the picture is the last stage's, as the batch
     * writes it. */
    const int count = preview->filter_count;
    if (count >= 0 && stage > count && preview->count_made != 0 &&
        preview->epoch[count + 1 < PREVIEW_STAGE_COUNT ? count + 1 : PREVIEW_MAX_STAGE].load(
            std::memory_order_acquire) <= preview->count_made)
        stage = count;
    /* The preview makes no stage past 64. */
    if (stage > PREVIEW_MAX_STAGE) {
        *shown = PREVIEW_SHOW_NONE;
        sn_thread_mutex_unlock(preview->mutex);
        return NULL;
    }
    if (preview->images[stage] && stage_stands(preview, stage)) {
        *shown = stage;
        if (made)
            *made = preview->made[stage];
        return preview->images[stage];
    }
    const int unheld = preview->unheld;
    if (unheld >= 0 && stage >= unheld &&
        preview->epoch[unheld].load(std::memory_order_acquire) <= preview->unheld_made)
        *shown = PREVIEW_SHOW_TOO_LARGE;
    sn_thread_mutex_unlock(preview->mutex);
    return NULL;
}

bool preview_shown_stands(preview_t *preview, int shown, unsigned source, uint64_t made)
{
    if (!preview || shown < 0 || shown > PREVIEW_MAX_STAGE || made == 0)
        return false;
    /* A change of photo or pipeline up to the stage reaches its epoch. */
    return preview->source_serial.load(std::memory_order_acquire) == source &&
           preview->epoch[shown].load(std::memory_order_acquire) <= made;
}

void preview_unlock_image(preview_t *preview)
{
    if (preview)
        sn_thread_mutex_unlock(preview->mutex);
}
