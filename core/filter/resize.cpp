/*
 * "resize": scale to a target in pixels or percent of the image's own size,
 * exactly, fitted inside with padding, covering with a central crop, or to a
 * fixed width or height keeping the aspect. Leans on sn_image_resize,
 * sn_image_padding and sn_image_crop; a chain of them runs on a copy, so
 * that a failure leaves the image as it was.
 *
 * One route (imf_resize_route) names every picture a run makes: the copy,
 * the cover's cut, the scaling (whose steps sn_image_resize_way decides for
 * the run and the prediction alike), the padding or the crop. The run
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
 * the target leaves the int range. f x g may: a cover of a long strip scales
 * it past INT_MAX before its crop, and the route judges whether it cuts
 * first before the scale is refused. */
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
     * product could land one pixel short. Every product of two sides is
     * below 2^62. */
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
    *f_out = f;
    *g_out = g;
    *tw_out = tw;
    *th_out = th;
    return 0;
}

enum { IMF_FINISH_NONE, IMF_FINISH_PADDING, IMF_FINISH_CROP };

/* Every picture of a run, in its order: a copy of the image when more than
 * one primitive runs; the cover's cut of the source (cut_width 0: none);
 * the scaling from_width x from_height to to_width x to_height, in the
 * steps sn_image_resize takes (none when they are equal); the padding or
 * crop to the target. */
typedef struct imf_resize_route {
    int on_copy;
    int64_t cut_x, cut_y, cut_width, cut_height;
    int64_t from_width, from_height, to_width, to_height;
    int finish;
    uint32_t padding_color;
    int64_t f, g, tw, th;
    int64_t width, height; /* the result */
} imf_resize_route_t;

/* The route of a run on a w x h picture; -1 as imf_resize_plan, or for a
 * scale that leaves the int range. */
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
    /* f * g > ends without the product, which can pass 2^63 when f is
     * past INT_MAX. */
    if (cropping && f > ends / g) {
        /* The cover scales the whole picture before it crops the middle,
         * and that picture can dwarf both ends: a 4000 x 3000 photo covering
         * 65536 x 100 would be 65536 x 49152 before the crop, a 32769 x 1
         * strip covering 1 x 65536 more than INT_MAX pixels wide. The middle
         * of the source at the target's aspect, in whole source pixels, is
         * cut first and scaled to the target instead. Rounded to the
         * nearest. */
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
    if (to_w > INT_MAX || to_h > INT_MAX) {
        sn_log(4, NULL, "imf_resize_execute", __LINE__, "scale FAILED! width:%lld, height:%lld\n",
               (long long)to_w, (long long)to_h);
        return -1;
    }
    route->from_width = from_w;
    route->from_height = from_h;
    route->to_width = to_w;
    route->to_height = to_h;
    /* The padded or cropped result is the target; the plain and fixed-side
     * ones the scaled size. */
    route->width = padding || cropping ? tw : f;
    route->height = padding || cropping ? th : g;
    /* Each primitive leaves the image as it was when it fails, but a chain
     * of them would fail with the earlier ones done. */
    const int primitives = (route->cut_width > 0) + (from_w != to_w || from_h != to_h) +
                           (route->finish != IMF_FINISH_NONE);
    route->on_copy = primitives > 1;
    return 0;
}

static int imf_resize_execute(imagefilter_t *filter, sn_image_t *image);

int imf_resize_predict(const imagefilter_t *filter, int64_t *width, int64_t *height, int *has_alpha,
                       int64_t *most)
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
    const int64_t scaling =
        sn_image_resize_most((int)route.from_width, (int)route.from_height, (int)route.to_width,
                             (int)route.to_height, *has_alpha);
    if (scaling > largest)
        largest = scaling;
    if (route.finish != IMF_FINISH_NONE && route.tw * route.th > largest)
        largest = route.tw * route.th;
    /* A resize to the picture's own size makes nothing: it stays as it is. */
    *most = largest > 0 ? largest : w * h;
    *width = route.width;
    *height = route.height;
    if (route.finish == IMF_FINISH_PADDING && !SN_COLOR_IS_OPAQUE(route.padding_color))
        *has_alpha = 1;
    return 0;
}

/* Runs the route on image, copy or not. */
static int imf_resize_follow(sn_image_t *image, const imf_resize_route_t *route)
{
    if (route->cut_width > 0 && sn_image_crop(image, (int)route->cut_x, (int)route->cut_y,
                                              (int)route->cut_width, (int)route->cut_height) != 0)
        return -1;
    if (sn_image_resize(image, (int)route->to_width, (int)route->to_height) != 0)
        return -1;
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
