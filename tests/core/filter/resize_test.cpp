/*
 * The "resize" kind: targets in pixels and percent, and the aspect modes
 * exact, padding, cropping, fixed width and fixed height, down to one-pixel
 * sides; the way a run takes, and its largest picture against the size
 * prediction.
 */
#include "filter/imf_common.h"
#include "filter_fixture.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <vector>

using fxt::Settings;

namespace
{

/* One primitive on the way a resize is expected to take: 'r' resize to
 * a x b, 'c' crop (a, b, c, d), 'p' padding (a, b, c, d) in opaque white. */
struct Step {
    char kind;
    int a, b, c, d;
};

fxt::Image by_steps(const sn_image_t *source, const std::vector<Step> &steps)
{
    fxt::Image image(sn_image_clone(source));
    for (const Step &s : steps) {
        const int rc = s.kind == 'r'   ? sn_image_resize(image.get(), s.a, s.b)
                       : s.kind == 'c' ? sn_image_crop(image.get(), s.a, s.b, s.c, s.d)
                                       : sn_image_padding(image.get(), s.a, s.b, s.c, s.d,
                                                          SN_PIXEL(0xFF, 0xFF, 0xFF, 0xFF));
        if (rc != 0)
            return fxt::Image();
    }
    return image;
}

} // namespace

TEST(ResizeFilter, EachAspectModeGivesItsSize)
{
    struct Case {
        int w, h;
        Settings settings;
        int out_w, out_h;
    } cases[] = {
        {1000,
         500,
         {{"width", "400px"}, {"height", "400px"}, {"keep_aspect", "padding"}},
         400,
         400},
        {1000,
         500,
         {{"width", "100px"}, {"height", "100px"}, {"keep_aspect", "cropping"}},
         100,
         100},
        {1000, 500, {{"width", "50%"}, {"height", "50%"}}, 500, 250},
        {1000, 500, {{"width", "123px"}, {"height", "45px"}, {"keep_aspect", "none"}}, 123, 45},
        {1000,
         500,
         {{"width", "200px"}, {"height", "7px"}, {"keep_aspect", "fixed_width"}},
         200,
         100},
        {1000,
         500,
         {{"width", "9px"}, {"height", "50px"}, {"keep_aspect", "FIXED_HEIGHT"}},
         100,
         50},
        {1000, 500, {{"width", "1000px"}, {"height", "500px"}}, 1000, 500},
        /* Thin sides keep at least one pixel. */
        {10000,
         10,
         {{"width", "100px"}, {"height", "100px"}, {"keep_aspect", "padding"}},
         100,
         100},
        {10000,
         10,
         {{"width", "100px"}, {"height", "1px"}, {"keep_aspect", "fixed_width"}},
         100,
         1},
        {10,
         10000,
         {{"width", "1px"}, {"height", "100px"}, {"keep_aspect", "fixed_height"}},
         1,
         100},
        {10,
         10000,
         {{"width", "100px"}, {"height", "100px"}, {"keep_aspect", "cropping"}},
         100,
         100},
        {50, 30, {{"width", "1%"}, {"height", "1%"}}, 1, 1},
        /* Fit by height: 600 x 300 into 500 x 100 is 200 x 100 plus 150 columns each side. */
        {600, 300, {{"width", "500px"}, {"height", "100px"}, {"keep_aspect", "padding"}}, 500, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " -> " << c.out_w << "x" << c.out_h);
        fxt::Image image = fxt::solid(c.w, c.h, SN_PIXEL(0xFF, 10, 20, 30));
        fxt::Image out = fxt::run("resize", c.settings, image.get());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->width, c.out_w);
        EXPECT_EQ(out->height, c.out_h);
    }
}

TEST(ResizeFilter, ExactAndFixedModesScaleEachQuarterInPlace)
{
    /* Four coloured quarters: after scaling, the middle of each quarter of
     * the result still shows its colour, whatever the aspect. */
    const uint32_t colours[4] = {SN_PIXEL(0xFF, 255, 0, 0), SN_PIXEL(0xFF, 0, 255, 0),
                                 SN_PIXEL(0xFF, 0, 0, 255), SN_PIXEL(0xFF, 255, 255, 255)};
    struct Case {
        int w, h;
        Settings settings;
        int out_w, out_h;
    } cases[] = {
        {1000, 500, {{"width", "123px"}, {"height", "45px"}}, 123, 45},
        {1000, 500, {{"width", "200px"}, {"keep_aspect", "fixed_width"}}, 200, 100},
        {1000, 500, {{"height", "50px"}, {"keep_aspect", "fixed_height"}}, 100, 50},
        {1000, 500, {{"width", "30%"}, {"height", "70%"}}, 300, 350},
        {40, 20, {{"width", "200px"}, {"height", "300px"}}, 200, 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " -> " << c.out_w << "x" << c.out_h);
        const int w = c.w, h = c.h;
        fxt::Image image =
            fxt::make(w, h, [&](int x, int y) { return colours[(x >= w / 2) + 2 * (y >= h / 2)]; });
        fxt::Image out = fxt::run("resize", c.settings, image.get());
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->width, c.out_w);
        ASSERT_EQ(out->height, c.out_h);
        for (int q = 0; q < 4; q++)
            EXPECT_EQ(
                fxt::px(out.get(), (q % 2 * 2 + 1) * c.out_w / 4, (q / 2 * 2 + 1) * c.out_h / 4),
                colours[q])
                << "quarter " << q;
    }
}

TEST(ResizeFilter, PaddingCentresThePictureInTheColour)
{
    struct Case {
        int w, h, tw, th;
        int left, top, fw, fh; /* where the scaled picture lies */
    } cases[] = {
        {1000, 500, 400, 400, 0, 100, 400, 200}, {600, 300, 500, 100, 150, 0, 200, 100},
        {10000, 10, 100, 100, 0, 49, 100, 1}, /* the odd row goes to the bottom */
        {100, 300, 51, 100, 9, 0, 33, 100},   /* 18 columns left over: 9 and 9 */
        {100, 300, 52, 100, 9, 0, 33, 100},   /* 19: 9 left, 10 right */
    };
    const uint32_t inside = SN_PIXEL(0xFF, 10, 20, 30), pad = SN_PIXEL(0x80, 0xFF, 0, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.tw << "x" << c.th);
        fxt::Image image = fxt::solid(c.w, c.h, inside);
        std::string tw = std::to_string(c.tw) + "px", th = std::to_string(c.th) + "px";
        fxt::Image out = fxt::run("resize",
                                  Settings{{"width", tw.c_str()},
                                           {"height", th.c_str()},
                                           {"keep_aspect", "padding"},
                                           {"padding_color", "0x0000FF80"}},
                                  image.get());
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->width, c.tw);
        ASSERT_EQ(out->height, c.th);
        EXPECT_EQ(out->has_alpha, 1); /* the padding colour is not opaque */
        for (int y = 0; y < c.th; y++)
            for (int x = 0; x < c.tw; x++) {
                bool in = x >= c.left && x < c.left + c.fw && y >= c.top && y < c.top + c.fh;
                ASSERT_EQ(fxt::px(out.get(), x, y), in ? inside : pad) << x << "," << y;
            }
    }
}

TEST(ResizeFilter, CroppingCutsTheMiddleOfTheCover)
{
    /* 1000 x 500 covering 100 x 100 scales to 200 x 100 and keeps columns 50-149. */
    fxt::Image image = fxt::make(1000, 500, [](int x, int) {
        return x < 375   ? SN_PIXEL(0xFF, 255, 0, 0)
               : x < 625 ? SN_PIXEL(0xFF, 0, 255, 0)
                         : SN_PIXEL(0xFF, 0, 0, 255);
    });
    fxt::Image out = fxt::run(
        "resize", Settings{{"width", "100px"}, {"height", "100px"}, {"keep_aspect", "cropping"}},
        image.get());
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width, 100);
    /* Scaled columns 50-74 red, 75-124 green, 125-149 blue: 25, 50, 25 after the cut. */
    EXPECT_EQ(fxt::px(out.get(), 10, 50), SN_PIXEL(0xFF, 255, 0, 0));
    EXPECT_EQ(fxt::px(out.get(), 50, 50), SN_PIXEL(0xFF, 0, 255, 0));
    EXPECT_EQ(fxt::px(out.get(), 90, 50), SN_PIXEL(0xFF, 0, 0, 255));
    EXPECT_EQ(SN_PIXEL_G(fxt::px(out.get(), 20, 50)), 0u);
    EXPECT_EQ(SN_PIXEL_R(fxt::px(out.get(), 30, 50)), 0u);
}

TEST(ResizeFilter, UnitAndValuesPersistAcrossCalls)
{
    fxt::Filter filter = fxt::make_filter("resize", Settings{{"width", "50%"}, {"height", "20%"}});
    /* A later call without lengths keeps percent; an empty colour is ignored. */
    ASSERT_EQ(fxt::set(filter.get(), Settings{{"keep_aspect", "none"}, {"padding_color", ""}}), 0);
    fxt::Image image = fxt::solid(300, 100, 0xFFFFFFFF);
    ASSERT_EQ(imagefilter_execute(filter.get(), image.get()), 0);
    EXPECT_EQ(image->width, 150);
    EXPECT_EQ(image->height, 20);
    /* A refused height keeps what came before it in the same call. */
    EXPECT_EQ(fxt::set(filter.get(), Settings{{"width", "10px"}, {"height", "0px"}}), -1);
    ASSERT_EQ(imagefilter_execute(filter.get(), image.get()), 0);
    EXPECT_EQ(image->width, 10);
    EXPECT_EQ(image->height, 20); /* the old 20, now read in pixels */
}

TEST(ResizeFilter, TransparentAreasStayTransparent)
{
    fxt::Image image = fxt::make(200, 100, [](int x, int) {
        return x < 100 ? SN_PIXEL(0, 0, 0, 0) : SN_PIXEL(0xFF, 9, 9, 9);
    });
    image->has_alpha = 1;
    fxt::Image out =
        fxt::run("resize", Settings{{"width", "50px"}, {"height", "25px"}}, image.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SN_PIXEL_A(fxt::px(out.get(), 5, 10)), 0u);
    EXPECT_EQ(SN_PIXEL_A(fxt::px(out.get(), 45, 10)), 0xFFu);
}

TEST(ResizeFilter, TargetsBeyondTheFrameLimitFail)
{
    fxt::Image image = fxt::solid(100, 100, 0xFFFFFFFF);
    fxt::Image out = fxt::run(
        "resize", Settings{{"width", "2000000000%"}, {"height", "2000000000%"}}, image.get());
    EXPECT_EQ(out, nullptr);
}

TEST(ResizeFilter, NoStepReducesMoreThanFortyToOne)
{
    /* The first step of a side, the other side staying as it is. */
    struct Case {
        int side, target, next;
    } cases[] = {
        {1000, 25, 25},    {1000, 24, 25},
        {4001, 100, 101},  {40, 1, 1},
        {41, 1, 2},        {79, 1, 2},
        {119, 2, 3},       {159, 3, 4},
        {100, 5000, 5000}, {INT_MAX, 1, (int)(((int64_t)INT_MAX + 39) / 40)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " -> " << c.target);
        sn_image_resize_way_t way;
        ASSERT_EQ(sn_image_resize_way(c.side, 7, c.target, 7, &way), 0);
        ASSERT_GE(way.count, 1);
        EXPECT_EQ(way.width[0], c.next);
        EXPECT_EQ(way.height[0], 7);
        EXPECT_EQ(way.width[way.count - 1], c.target);
    }
    /* INT_MAX comes down to 1 in six steps; a same size takes none. */
    sn_image_resize_way_t way;
    ASSERT_EQ(sn_image_resize_way(INT_MAX, 1, 1, 1, &way), 0);
    EXPECT_EQ(way.count, 6);
    ASSERT_EQ(sn_image_resize_way(7, 7, 7, 7, &way), 0);
    EXPECT_EQ(way.count, 0);
    EXPECT_EQ(sn_image_resize_way(0, 7, 7, 7, &way), -1);
    /* Steep reductions to thin sides still end at the exact target. */
    fxt::Image image = fxt::solid(79, 119, SN_PIXEL(0xFF, 10, 20, 30));
    fxt::Image out = fxt::run("resize", Settings{{"width", "1px"}, {"height", "2px"}}, image.get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width, 1);
    EXPECT_EQ(out->height, 2);
    EXPECT_EQ(fxt::px(out.get(), 0, 1), SN_PIXEL(0xFF, 10, 20, 30));
}

/* A padding that fails after the scaling used to return -1 with the image
 * already scaled: a failed filter leaves the image exactly as it was. The
 * fitted picture (30000 x 30) is small; padded to 30000 x 20000 it is past
 * the frame limit. */
TEST(ResizeFilter, FailedPaddingLeavesTheImageAsItWas)
{
    fxt::Image image = fxt::make(1000, 1, fxt::pattern);
    fxt::Image before(sn_image_clone(image.get()));
    fxt::Filter filter = fxt::make_filter("resize", Settings{{"width", "30000px"},
                                                             {"height", "20000px"},
                                                             {"keep_aspect", "padding"},
                                                             {"padding_color", "0x0000FF80"}});
    ASSERT_NE(filter, nullptr);
    zvtest::LogCapture log;
    EXPECT_EQ(imagefilter_execute(filter.get(), image.get()), -1);
    EXPECT_TRUE(log.contains("FAILED!"));
    ASSERT_EQ(image->width, 1000);
    ASSERT_EQ(image->height, 1);
    EXPECT_EQ(image->has_alpha, before->has_alpha);
    EXPECT_EQ(0, memcmp(image->frames[0].pixels, before->frames[0].pixels, 1000 * 4));

    /* The same chain within the limit still pads. */
    ASSERT_EQ(fxt::set(filter.get(), Settings{{"width", "2000px"}, {"height", "50px"}}), 0);
    ASSERT_EQ(imagefilter_execute(filter.get(), image.get()), 0);
    EXPECT_EQ(image->width, 2000);
    EXPECT_EQ(image->height, 50);
    EXPECT_EQ(image->has_alpha, 1);
}

/* Where the sides' own passes stay within the larger of the picture and the
 * result, the run takes them as it always did (a thumbnail, a padding, a
 * side that grows by little while the other goes down in steps). Where they
 * do not, a growing side waits until the other is down, and a cover whose
 * scaled picture would dwarf both ends cuts the middle of its source first. */
TEST(ResizeFilter, RunsTakeTheWayThatKeepsEveryPictureWithinTheirEnds)
{
    struct Case {
        int w, h;
        Settings settings;
        std::vector<Step> way;
    } cases[] = {
        {4000,
         100,
         {{"width", "10px"}, {"height", "150px"}},
         {{'r', 100, 150, 0, 0}, {'r', 10, 150, 0, 0}}},
        {1500,
         1500,
         {{"width", "96px"}, {"height", "72px"}, {"keep_aspect", "cropping"}},
         {{'r', 96, 96, 0, 0}, {'c', 0, 12, 96, 72}}},
        {1000,
         500,
         {{"width", "400px"}, {"height", "400px"}, {"keep_aspect", "padding"}},
         {{'r', 400, 200, 0, 0}, {'p', 0, 100, 0, 100}}},
        /* Alone, the height would be 65536 from the first pass on. */
        {60000,
         1,
         {{"width", "1px"}, {"height", "65536px"}},
         {{'r', 1500, 1, 0, 0}, {'r', 38, 1, 0, 0}, {'r', 1, 65536, 0, 0}}},
        /* 200 x 100 would pass both 8000 x 2 and 80 x 100. */
        {8000,
         2,
         {{"width", "1%"}, {"height", "5000%"}},
         {{'r', 200, 2, 0, 0}, {'r', 80, 100, 0, 0}}},
        /* Scaled first, the covers would be 6553 x 49147 and 49147 x 6553;
         * 100 / 6553 of 400 rounds to 6. */
        {400,
         300,
         {{"width", "6553px"}, {"height", "100px"}, {"keep_aspect", "cropping"}},
         {{'c', 0, 147, 400, 6}, {'r', 6553, 100, 0, 0}}},
        {300,
         400,
         {{"width", "100px"}, {"height", "6553px"}, {"keep_aspect", "cropping"}},
         {{'c', 147, 0, 6, 400}, {'r', 100, 6553, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.settings.values[0] << " "
                                        << c.settings.values[1]);
        fxt::Image source = fxt::make(c.w, c.h, fxt::pattern);
        ASSERT_NE(source, nullptr);
        source->has_alpha = 1;
        fxt::Image out = fxt::run("resize", c.settings, source.get());
        fxt::Image want = by_steps(source.get(), c.way);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(want, nullptr);
        ASSERT_EQ(out->width, want->width);
        ASSERT_EQ(out->height, want->height);
        EXPECT_EQ(0, memcmp(out->frames[0].pixels, want->frames[0].pixels,
                            (size_t)want->width * (size_t)want->height * 4));
    }
}

/* The prediction's largest picture is the largest the run makes (the copy
 * it works on, the cover's cut, each step and, for a picture with alpha,
 * the alpha plane of its source, the padding or the crop), as the thread's
 * high-water mark of frame pixels measures it, and it never passes the
 * larger of the picture and the result. Each run's growth bound is that
 * larger end itself, so that a step beyond it would be refused. */
TEST(ResizeFilter, PredictionIsTheLargestPictureTheRunMakes)
{
    /* Leptonica's pictures come from the frames' allocator once it is set. */
    sn_image_init();
    struct Case {
        int w, h;
        std::vector<Settings> chain;
        int alpha = 0; /* half the picture transparent */
    } cases[] = {
        {60000, 1, {Settings{{"width", "1px"}, {"height", "65536px"}}}},
        {200000, 1, {Settings{{"width", "1px"}, {"height", "65536px"}}}},
        {1, 90000, {Settings{{"width", "5000px"}, {"height", "1px"}}}},
        {8000, 2, {Settings{{"width", "1%"}, {"height", "5000%"}}}},
        {4000,
         3000,
         {Settings{{"width", "65536px"}, {"height", "100px"}, {"keep_aspect", "cropping"}}}},
        {1000,
         500,
         {Settings{{"width", "100px"}, {"height", "100px"}, {"keep_aspect", "cropping"}}}},
        {1000,
         500,
         {Settings{{"width", "400px"}, {"height", "400px"}, {"keep_aspect", "padding"}}}},
        {10000,
         10,
         {Settings{{"width", "100px"}, {"height", "100px"}, {"keep_aspect", "padding"}}}},
        {1000, 500, {Settings{{"width", "200px"}, {"keep_aspect", "fixed_width"}}}},
        {1000, 500, {Settings{{"height", "30px"}, {"keep_aspect", "fixed_height"}}}},
        {1000, 500, {Settings{{"width", "123px"}, {"height", "45px"}}}},
        {1000, 500, {Settings{{"width", "3px"}, {"height", "2px"}}}},
        {1000, 500, {Settings{{"width", "1000px"}, {"height", "500px"}}}},
        {600,
         400,
         {Settings{{"width", "1%"}, {"height", "3000%"}},
          Settings{{"width", "50px"}, {"height", "50px"}, {"keep_aspect", "cropping"}},
          Settings{{"width", "100px"}, {"height", "70px"}, {"keep_aspect", "padding"}}}},
        /* A step on a picture with alpha makes an 8-bit plane of its
         * source beside it: 1000 x 500 to 123 x 45 a plane of 125,000 words. */
        {1000, 500, {Settings{{"width", "123px"}, {"height", "45px"}}}, 1},
        {60000, 1, {Settings{{"width", "1px"}, {"height", "65536px"}}}, 1},
        {8000, 2, {Settings{{"width", "1%"}, {"height", "5000%"}}}, 1},
        {4000,
         3000,
         {Settings{{"width", "65536px"}, {"height", "100px"}, {"keep_aspect", "cropping"}}},
         1},
        {1000,
         500,
         {Settings{{"width", "400px"}, {"height", "400px"}, {"keep_aspect", "padding"}}},
         1},
        {1000, 500, {Settings{{"width", "500px"}, {"height", "250px"}}}, 1}, /* a half size */
        /* An opaque picture padded in a colour that is not is one with
         * alpha from then on. */
        {600,
         400,
         {Settings{{"width", "700px"},
                   {"height", "700px"},
                   {"keep_aspect", "padding"},
                   {"padding_color", "0x0000FF80"}},
          Settings{{"width", "123px"}, {"height", "45px"}}}},
    };
    for (const Case &c : cases) {
        fxt::Image image = c.alpha ? fxt::make(c.w, c.h,
                                               [&](int x, int) {
                                                   return x < c.w / 2 ? SN_PIXEL(0, 10, 20, 30)
                                                                      : SN_PIXEL(0xFF, 10, 20, 30);
                                               })
                                   : fxt::solid(c.w, c.h, SN_PIXEL(0xFF, 10, 20, 30));
        ASSERT_NE(image, nullptr);
        image->has_alpha = c.alpha;
        int alpha = c.alpha;
        for (size_t i = 0; i < c.chain.size(); i++) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " stage " << i + 1 << " of "
                                            << image->width << "x" << image->height);
            fxt::Filter filter = fxt::make_filter("resize", c.chain[i]);
            ASSERT_NE(filter, nullptr);
            const int64_t in = (int64_t)image->width * image->height;
            int64_t width = image->width, height = image->height, most = 0;
            ASSERT_EQ(imagefilter_predict_size(filter.get(), &width, &height, &alpha, &most), 0);
            const int64_t ends = std::max(in, width * height);
            sn_image_set_growth_bound((size_t)ends * 4);
            sn_image_frame_peak_reset();
            const int rc = imagefilter_execute(filter.get(), image.get());
            const int64_t peak = (int64_t)sn_image_frame_peak();
            const bool refused = sn_image_growth_refused();
            sn_image_set_growth_bound(0);
            ASSERT_EQ(rc, 0);
            EXPECT_FALSE(refused);
            ASSERT_EQ(image->width, width);
            ASSERT_EQ(image->height, height);
            EXPECT_EQ(image->has_alpha, alpha);
            /* A resize to the picture's own size makes nothing. */
            EXPECT_EQ(peak > 0 ? peak : in, most);
            EXPECT_LE(most, ends);
        }
    }
}

/* Long strips at the edges of the arithmetic. A cover of a 32769 x 1 strip
 * would scale it to 2,147,549,184 x 65536 before its crop, past INT_MAX, and
 * was refused before its cut came into question (32767 x 1 ran). Past about
 * 4.19 million pixels a side Leptonica's single-precision scale landed one
 * pixel past the target, and the filter failed with the picture already
 * changed. Each comes out at its target, red at the start and blue at the
 * end as in the source. */
TEST(ResizeFilter, LongStripsReachTheirTargetExactly)
{
    struct Case {
        int w, h;
        Settings settings;
        int out_w, out_h;
    } cases[] = {
        {32769,
         1,
         {{"width", "1px"}, {"height", "65536px"}, {"keep_aspect", "cropping"}},
         1,
         65536},
        {1, 65541, {{"width", "100%"}, {"height", "6405%"}}, 1, 4197901},
        {65541, 1, {{"width", "6405%"}, {"height", "100%"}}, 4197901, 1},
    };
    const uint32_t red = SN_PIXEL(0xFF, 255, 0, 0), blue = SN_PIXEL(0xFF, 0, 0, 255);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.w << "x" << c.h << " -> " << c.out_w << "x" << c.out_h);
        const int64_t n = (int64_t)c.w * c.h;
        fxt::Image image = fxt::make(c.w, c.h, [&](int x, int y) {
            const int64_t i = (int64_t)y * c.w + x;
            return i < n / 10 ? red : i >= n - n / 10 ? blue : SN_PIXEL(0xFF, 0, 255, 0);
        });
        ASSERT_NE(image, nullptr);
        fxt::Filter filter = fxt::make_filter("resize", c.settings);
        ASSERT_NE(filter, nullptr);
        int64_t width = c.w, height = c.h, most = 0;
        int alpha = 0;
        ASSERT_EQ(imagefilter_predict_size(filter.get(), &width, &height, &alpha, &most), 0);
        EXPECT_EQ(width, c.out_w);
        EXPECT_EQ(height, c.out_h);
        ASSERT_EQ(imagefilter_execute(filter.get(), image.get()), 0);
        ASSERT_EQ(image->width, c.out_w);
        ASSERT_EQ(image->height, c.out_h);
        if (c.out_w * (int64_t)c.out_h < 1000000) { /* the cover's middle is all green */
            EXPECT_EQ(fxt::px(image.get(), 0, c.out_h - 1), SN_PIXEL(0xFF, 0, 255, 0));
            continue;
        }
        EXPECT_EQ(fxt::px(image.get(), 0, 0), red);
        EXPECT_EQ(fxt::px(image.get(), c.out_w - 1, c.out_h - 1), blue);
    }
}
