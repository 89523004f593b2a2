/*
 * "resize": scale to a target in pixels or percent of the image's own size,
 * exactly, fitted inside with padding, covering with a central crop, or to a
 * fixed width or height keeping the aspect. Leans on sn_image_resize,
 * sn_image_padding and sn_image_crop; a chain of them runs on a copy, so
 * that a failure leaves the image as it was.
 *
 * One route (imf_resize_route) names every picture a run makes: the copy,
 * the cover's cut, each scaling pass, the padding or the crop. The run
 * follows it and the size prediction reads its largest picture from it, so
 * that what the workers judge before a run is what the run makes, and no
 * picture on the way is larger than both the image and the result.
 */
#include "filter/imf_common.h"

#include <limits.h>
#include <string.h>

#include <utility>

enum {
    IMF_ASPECT_NONE,
    IMF_ASPECT_PADDING,
    IMF_ASPECT_CROPPING,
    IMF_ASPECT_WIDTH,
    IMF_ASPECT_HEIGHT
};

typedef struct imf_resize {
    imagefilter_t head;
    int width;
    int height;
    int unit;
    int keep_aspect;
    uint32_t padding_color;
} imf_resize_t;

static int imf_resize_set_settings(imagefilter_t *filter, const char *const *keys,
                                   const char *const *values)
{
    imf_resize_t *self = (imf_resize_t *)filter;
    imf_scan_unit(keys, values, &self->unit);
    for (int i = 0; !imf_settings_end(keys[i], 1); i++) {
        const char *key = keys[i], *value = values[i];
        int number;
        if (imf_word_is(key, "width") || imf_word_is(key, "height")) {
            if (imf_parse_int(value, &number) != 0 || number <= 0) {
                sn_log(4, NULL, "imf_resize_set_settings", __LINE__, "FAILED! name:%s, value:%s\n",
                       key, value ? value : "(null)");
                return -1;
            }
            *(imf_word_is(key, "width") ? &self->width : &self->height) = number;
        } else if (imf_word_is(key, "keep_aspect")) {
            self->keep_aspect = imf_word_is(value, "padding")        ? IMF_ASPECT_PADDING
                                : imf_word_is(value, "cropping")     ? IMF_ASPECT_CROPPING
                                : imf_word_is(value, "fixed_width")  ? IMF_ASPECT_WIDTH
                                : imf_word_is(value, "fixed_height") ? IMF_ASPECT_HEIGHT
                                                                     : IMF_ASPECT_NONE;
        } else if (imf_word_is(key, "padding_color")) {
            if (imf_parse_color(value, &self->padding_color) < 0) {
                sn_log(4, NULL, "imf_resize_set_settings", __LINE__, "FAILED! name:%s, value:%s\n",
                       key, value ? value : "(null)");
                return -1;
            }
        }
    }
    return 0;
}

/* A side of the result: at least 1, so that a 10000 x 10 picture fitted into
 * 100 x 100 keeps a one-pixel strip instead of failing on a zero side. */
static int64_t imf_side(int64_t value)
{
    return value < 1 ? 1 : value;
}

static int64_t imf_clamp(int64_t value, int64_t low, int64_t high)
{
    return value < low ? low : value > high ? high : value;
}

/* Trades the pictures (size, frames, alpha) of two images; their readers
 * and formats stay. */
static void imf_swap_pictures(sn_image_t *a, sn_image_t *b)
{
    std::swap(a->width, b->width);
    std::swap(a->height, b->height);
    std::swap(a->frame_count, b->frame_count);
    std::swap(a->frames, b->frames);
    std::swap(a->has_alpha, b->has_alpha);
}

/* The scaled size f x g and the target tw x th of a w x h picture; -1 when
 * the target or the scale leaves the int range. */
static int imf_resize_plan(const imf_resize_t *self, int64_t w, int64_t h, int64_t *f_out,
                           int64_t *g_out, int64_t *tw_out, int64_t *th_out)
{
    const int64_t tw = imf_side(imf_length_pixels(self->width, self->unit, w));
    const int64_t th = imf_side(imf_length_pixels(self->height, self->unit, h));
    if (tw > INT_MAX || th > INT_MAX) {
        sn_log(4, NULL, "imf_resize_execute", __LINE__, "target FAILED! width:%lld, height:%lld\n",
               (long long)tw, (long long)th);
        return -1;
    }
    /* The scaled sides are trunc(side * scale) with the scale min or max of
     * tw / w and th / h; comparing tw * h with th * w in integers picks the
     * deciding side and gives the other one exactly, where a floating-point
     * product could land one pixel short. */
    int64_t f = tw, g = th;
    switch (self->keep_aspect) {
    case IMF_ASPECT_PADDING:
    case IMF_ASPECT_CROPPING: {
        const int width_decides = (tw * h <= th * w) == (self->keep_aspect == IMF_ASPECT_PADDING);
        if (width_decides)
            g = imf_side(h * tw / w);
        else
            f = imf_side(w * th / h);
        if (self->keep_aspect == IMF_ASPECT_PADDING) {
            f = f < tw ? f : tw;
            g = g < th ? g : th;
        } else {
            f = f > tw ? f : tw;
            g = g > th ? g : th;
        }
        break;
    }
    case IMF_ASPECT_WIDTH:
        g = imf_side(h * tw / w);
        break;
    case IMF_ASPECT_HEIGHT:
        f = imf_side(w * th / h);
        break;
    default:
        break;
    }
    if (f > INT_MAX || g > INT_MAX) {
        sn_log(4, NULL, "imf_resize_execute", __LINE__, "scale FAILED! width:%lld, height:%lld\n",
               (long long)f, (long long)g);
        return -1;
    }
    *f_out = f;
    *g_out = g;
    *tw_out = tw;
    *th_out = th;
    return 0;
}

/* Six passes of at most 40 to 1 bring INT_MAX down to 1, and a side that
 * grows does so within the passes of the other. */
#define IMF_RESIZE_MAX_PASSES 8

enum { IMF_FINISH_NONE, IMF_FINISH_PADDING, IMF_FINISH_CROP };

/* Every picture of a run, in its order: a copy of the image when more than
 * one primitive runs; the cover's cut of the source (cut_width 0: none);
 * the scaling passes; the padding or crop to the target. */
typedef struct imf_resize_route {
    int on_copy;
    int64_t cut_x, cut_y, cut_width, cut_height;
    int passes;
    int64_t pass_width[IMF_RESIZE_MAX_PASSES], pass_height[IMF_RESIZE_MAX_PASSES];
    int finish;
    uint32_t padding_color;
    int64_t f, g, tw, th;
    int64_t width, height; /* the result */
} imf_resize_route_t;

/* The passes from w x h to tw x th. Leptonica's scaling gives a 1 x 1
 * picture for any factor below 0.02, so each side goes down at most 40 to 1
 * a pass (imf_resize_step). A side that grows would reach its target in the
 * first pass while the other is still on its way down: a 60000 x 1 strip
 * to 1 x 65536 would first become 1500 x 65536, 98 megapixels on the way
 * to 65536 pixels. Where a pass would be larger than both ends, the growing
 * side stays as it is for that pass; it grows in a later one, at the latest
 * in the last, which is the target. A pass that fits is the one the sides
 * take on their own, so such resizes keep their pixels. */
static int imf_resize_passes(int64_t w, int64_t h, int64_t tw, int64_t th,
                             imf_resize_route_t *route)
{
    const int64_t most = w * h > tw * th ? w * h : tw * th;
    route->passes = 0;
    while (w != tw || h != th) {
        if (route->passes == IMF_RESIZE_MAX_PASSES) {
            sn_log(4, NULL, "imf_resize_execute", __LINE__,
                   "passes FAILED! width:%lld, height:%lld\n", (long long)tw, (long long)th);
            return -1;
        }
        int64_t nw = imf_resize_step((int)w, (int)tw), nh = imf_resize_step((int)h, (int)th);
        if (nw * nh > most) {
            nw = nw > w ? w : nw;
            nh = nh > h ? h : nh;
        }
        route->pass_width[route->passes] = nw;
        route->pass_height[route->passes] = nh;
        route->passes++;
        w = nw;
        h = nh;
    }
    return 0;
}

/* The route of a run on a w x h picture; -1 as imf_resize_plan. */
static int imf_resize_route(const imf_resize_t *self, int64_t w, int64_t h,
                            imf_resize_route_t *route)
{
    int64_t f, g, tw, th;
    if (imf_resize_plan(self, w, h, &f, &g, &tw, &th) != 0)
        return -1;
    memset(route, 0, sizeof *route);
    route->f = f;
    route->g = g;
    route->tw = tw;
    route->th = th;
    route->padding_color = self->padding_color;
    const int padding = self->keep_aspect == IMF_ASPECT_PADDING;
    const int cropping = self->keep_aspect == IMF_ASPECT_CROPPING;
    const int64_t ends = w * h > tw * th ? w * h : tw * th;
    int64_t from_w = w, from_h = h, to_w = f, to_h = g;
    if (cropping && f * g > ends) {
        /* The cover scales the whole picture before it crops the middle,
         * and that picture can dwarf both ends: a 4000 x 3000 photo covering
         * 65536 x 100 would be 65536 x 49152 before the crop. The middle of
         * the source at the target's aspect, in whole source pixels, is cut
         * first and scaled to the target instead. Rounded to the nearest;
         * tw * h and th * w are below 2^62. */
        if (tw * h > th * w) {
            route->cut_width = w;
            route->cut_height = (th * w + tw / 2) / tw;
        } else {
            route->cut_height = h;
            route->cut_width = (tw * h + th / 2) / th;
        }
        route->cut_width = imf_clamp(route->cut_width, 1, w);
        route->cut_height = imf_clamp(route->cut_height, 1, h);
        route->cut_x = (w - route->cut_width) / 2;
        route->cut_y = (h - route->cut_height) / 2;
        from_w = route->cut_width;
        from_h = route->cut_height;
        to_w = tw;
        to_h = th;
    } else if ((padding || cropping) && (f != tw || g != th)) {
        route->finish = padding ? IMF_FINISH_PADDING : IMF_FINISH_CROP;
    }
    if (imf_resize_passes(from_w, from_h, to_w, to_h, route) != 0)
        return -1;
    /* The padded or cropped result is the target; the plain and fixed-side
     * ones the scaled size. */
    route->width = padding || cropping ? tw : f;
    route->height = padding || cropping ? th : g;
    /* Each primitive leaves the image as it was when it fails, but a chain
     * of them would fail with the earlier ones done. */
    route->on_copy = route->cut_width > 0 || route->finish != IMF_FINISH_NONE || route->passes > 1;
    return 0;
}

static int imf_resize_execute(imagefilter_t *filter, sn_image_t *image);

int imf_resize_predict(const imagefilter_t *filter, int64_t *width, int64_t *height, int64_t *most)
{
    if (!filter || filter->execute != imf_resize_execute)
        return -1;
    const imf_resize_t *self = (const imf_resize_t *)filter;
    const int64_t w = *width, h = *height;
    imf_resize_route_t route;
    /* A refused target fails the run, which keeps the size. */
    if (imf_resize_route(self, w, h, &route) != 0) {
        *most = w * h;
        return 0;
    }
    int64_t largest = route.on_copy ? w * h : 0;
    if (route.cut_width * route.cut_height > largest)
        largest = route.cut_width * route.cut_height;
    for (int i = 0; i < route.passes; i++)
        if (route.pass_width[i] * route.pass_height[i] > largest)
            largest = route.pass_width[i] * route.pass_height[i];
    if (route.finish != IMF_FINISH_NONE && route.tw * route.th > largest)
        largest = route.tw * route.th;
    /* A resize to the picture's own size makes nothing: it stays as it is. */
    *most = largest > 0 ? largest : w * h;
    *width = route.width;
    *height = route.height;
    return 0;
}

/* Runs the route on image, copy or not. */
static int imf_resize_follow(sn_image_t *image, const imf_resize_route_t *route)
{
    if (route->cut_width > 0 && sn_image_crop(image, (int)route->cut_x, (int)route->cut_y,
                                              (int)route->cut_width, (int)route->cut_height) != 0)
        return -1;
    for (int i = 0; i < route->passes; i++) {
        const int w = (int)route->pass_width[i], h = (int)route->pass_height[i];
        if (sn_image_resize(image, w, h) != 0)
            return -1;
        if (image->width != w || image->height != h) {
            sn_log(4, NULL, "imf_resize_follow", __LINE__, "scale FAILED! width:%d, height:%d\n",
                   image->width, image->height);
            return -1;
        }
    }
    const int64_t f = route->f, g = route->g, tw = route->tw, th = route->th;
    if (route->finish == IMF_FINISH_PADDING) {
        const int left = (int)((tw - f) / 2), top = (int)((th - g) / 2);
        const int right = (int)(tw - f - left), bottom = (int)(th - g - top);
        return sn_image_padding(image, left, top, right, bottom, route->padding_color);
    }
    if (route->finish == IMF_FINISH_CROP)
        return sn_image_crop(image, (int)((f - tw) / 2), (int)((g - th) / 2), (int)tw, (int)th);
    return 0;
}

static int imf_resize_execute(imagefilter_t *filter, sn_image_t *image)
{
    const imf_resize_t *self = (const imf_resize_t *)filter;
    if (!imf_image_ready(image))
        return -1;
    imf_resize_route_t route;
    if (imf_resize_route(self, image->width, image->height, &route) != 0)
        return -1;
    if (!route.on_copy)
        return imf_resize_follow(image, &route);
    ImfImage work(sn_image_clone(image));
    if (!work)
        return -1;
    if (imf_resize_follow(work.get(), &route) != 0)
        return -1;
    imf_swap_pictures(image, work.get());
    return 0;
}

imagefilter_t *imagefilter_resize_create(void)
{
    imf_resize_t *self =
        (imf_resize_t *)imf_create(sizeof *self, "imagefilter_resize_create", "resize",
                                   imf_resize_execute, imf_resize_set_settings);
    if (!self)
        return NULL;
    self->width = 100;
    self->height = 100;
    self->unit = IMF_UNIT_PIXELS;
    self->padding_color = 0xFFFFFFFFu;
    return &self->head;
}
