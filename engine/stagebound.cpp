/*
 * The growth bound judged before the work: each stage's size worked out from
 * the filters' settings (imagefilter_predict_size), so that the batch and the
 * preview refuse a photo whose chain would grow past its bound before any
 * pixel of it is made. stage_first_past_bound for the batch, which ends the
 * photo at the first such stage; stage_walk for the preview, which shows
 * such a stage as the photo it was given and goes on.
 */
#include "stagebound.h"

#include "base/sn_log.h"
#include "filter/imagefilter.h"

#include <stdint.h>

namespace
{

/* Walks the stages as the two public functions say; stops at the first
 * stage past the bound unless past is given. Returns the stages told;
 * *first gets the first stage past the bound (0 for none). */
int walk_stages(const QList<imagefilter_t *> &filters, int last, const sn_image_t *image,
                size_t bound, const char *function, bool *past, int *first, int64_t *width,
                int64_t *height)
{
    *first = 0;
    *width = image->width;
    *height = image->height;
    int64_t frames = 0;
    for (int i = 0; i < image->frame_count; i++)
        if (image->frames[i].rows)
            frames++;
    if (frames == 0 || bound == 0)
        return 0;
    /* In 64 bits a stage of INT_MAX x INT_MAX pixels times four bytes times
     * the frames could wrap: compare pixels with the pixels a frame may
     * hold instead. */
    const int64_t per_frame = (int64_t)(bound / 4 / (size_t)frames);
    /* Whether each stage's picture may hold alpha: a resize of one makes an
     * alpha plane beside it. */
    int alpha = image->has_alpha;
    if (last > filters.size())
        last = filters.size();
    for (int i = 0; i < last; i++) {
        if (past)
            past[i] = false;
        const imagefilter_t *filter = filters.at(i);
        if (!filter)
            continue;
        int64_t w = *width, h = *height, most = 0;
        int a = alpha;
        if (imagefilter_predict_size(filter, &w, &h, &a, &most) != 0)
            return i;
        if (most > per_frame || w * h > per_frame) {
            sn_log(4, NULL, function, __LINE__,
                   "stage %d over its bound FAILED! width:%lld, height:%lld, pixels:%lld, "
                   "bound:%zu, filter:%s\n",
                   i + 1, (long long)w, (long long)h, (long long)most, bound,
                   imagefilter_get_name(filter));
            if (!*first)
                *first = i + 1;
            if (!past)
                return i + 1;
            /* Refused, the stage is the picture it was given. */
            past[i] = true;
            continue;
        }
        *width = w;
        *height = h;
        alpha = a;
    }
    return last;
}

} // namespace

int stage_first_past_bound(const QList<imagefilter_t *> &filters, int last, const sn_image_t *image,
                           size_t bound, const char *function)
{
    if (!image || !function)
        return 0;
    int first;
    int64_t width, height;
    walk_stages(filters, last, image, bound, function, nullptr, &first, &width, &height);
    return first;
}

int stage_walk(const QList<imagefilter_t *> &filters, int last, const sn_image_t *image,
               size_t bound, const char *function, bool *past, int64_t *width, int64_t *height)
{
    if (!image || !function || !past) {
        sn_log(4, NULL, "stage_walk", __LINE__, "argument is null\n");
        return -1;
    }
    int first;
    int64_t w, h;
    const int told = walk_stages(filters, last, image, bound, function, past, &first, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return told;
}

int stage_final_size(const QList<imagefilter_t *> &filters, const sn_image_t *image, int64_t *width,
                     int64_t *height)
{
    if (!image || !width || !height) {
        sn_log(4, NULL, "stage_final_size", __LINE__, "argument is null\n");
        return -1;
    }
    int first;
    /* No bound: only the sizes are wanted. */
    const int told = walk_stages(filters, filters.size(), image, SIZE_MAX, "stage_final_size",
                                 nullptr, &first, width, height);
    return told == filters.size() ? 0 : -1;
}
