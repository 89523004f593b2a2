// The resize operation through the real batch worker and the real preview
// worker: photos whose way to a small result used to pass the growth bound
// (a strip shrinking past 40 to 1 on one side while the other grows, a cover
// whose scaled picture dwarfs both ends) or failed after all (a cover scaled
// past INT_MAX before its cut, a side past the reach of a float's factor)
// are written and shown, with the pixels the filter gives on its own.
#include "optest.h"
#include "pipeline_helper.h"

#include <string>

using namespace optest;

class ResizeBatchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sn_image_init();
        use_fake_clock();
    }
    void smallResultsOfLongWaysAreWritten();
};

// The colour bytes alike; a 24-bit BMP keeps no alpha.
static bool same_colours(const sn_image_t *a, const sn_image_t *b)
{
    if (!a || !b || a->width != b->width || a->height != b->height)
        return false;
    const size_t n = (size_t)a->width * (size_t)a->height;
    for (size_t i = 0; i < n; i++)
        if ((a->frames[0].pixels[i] | 0xFFu) != (b->frames[0].pixels[i] | 0xFFu))
            return false;
    return true;
}

void ResizeBatchTest::smallResultsOfLongWaysAreWritten()
{
    struct Case {
        int w, h;
        QStringList params;
        int out_w, out_h;
    } cases[] = {
        {60000, 1, {"width=1px", "height=65536px", "keep_aspect=none"}, 1, 65536},
        {200000, 1, {"width=1px", "height=65536px", "keep_aspect=none"}, 1, 65536},
        {400, 300, {"width=65536px", "height=10px", "keep_aspect=cropping"}, 65536, 10},
        // Scaled whole, the cover would be past INT_MAX pixels wide.
        {32769, 1, {"width=1px", "height=65536px", "keep_aspect=cropping"}, 1, 65536},
        // Past about 4.19 million pixels a side, a float's factor lands one off.
        {1, 65541, {"width=100%", "height=6405%", "keep_aspect=none"}, 1, 4197901},
    };
    zvtest::TempDir dir;
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1x%2 %3").arg(c.w).arg(c.h).arg(c.params.join(' '));
        const std::string source =
            dir.file("photo" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
        {
            zvtest::ImagePtr photo(stamptest::make_picture(c.w, c.h, 0));
            QVERIFY(photo && photo->frames[0].rows);
            for (int y = 0; y < c.h; y++)
                for (int x = 0; x < c.w; x++)
                    photo->frames[0].rows[y][x] =
                        SN_PIXEL(255, (x / 97 + y) * 37 % 256, x * 13 % 256, (x >> 8) % 256);
            sn_image_write_params_t params = {90, 24, 0, 0};
            QVERIFY(sn_image_save(photo.get(), source.c_str(), SN_IMAGE_FORMAT_PNG, &params) == 0);
        }
        Made made;
        make(made, "resize");
        QVERIFY(made.op->setParams(parse_pairs(c.params)));
        QVERIFY2(pairs(made.op.get()).mid(0, 3) == c.params, qPrintable(label));

        zvtest::ImagePtr expected(sn_image_create_from_file(source.c_str(), -1));
        QVERIFY(expected);
        imagefilter_t *filter = made.op->createFilter(QString());
        QVERIFY(filter);
        QCOMPARE(imagefilter_execute(filter, expected.get()), 0);
        imagefilter_destroy(filter);
        QCOMPARE(expected->width, c.out_w);
        QCOMPARE(expected->height, c.out_h);

        zvtest::TempDir out;
        {
            stamptest::BatchRun batch(made.op.get());
            batch.add(source);
            QVERIFY2(batch.run(out.path()), qPrintable(label));
            for (const stamptest::BatchRun::Event &e : batch.events())
                QVERIFY2(e.event != PHOTOBATCH_EVENT_FAILED,
                         qPrintable(label + QStringLiteral(": failed %1 %2")
                                                .arg(e.argument)
                                                .arg(QString::fromStdString(e.text))));
            QCOMPARE(batch.outputs().size(), size_t(1));
            zvtest::ImagePtr written(sn_image_create_from_file(batch.outputs()[0].c_str(), -1));
            QVERIFY2(same_colours(written.get(), expected.get()), qPrintable(label));
        }
        {
            stamptest::PreviewRun preview(made.op.get(), {source}, 0);
            QVERIFY2(preview.waitStage1(), qPrintable(label));
            zvtest::ImagePtr shown(preview.copyStage(1));
            QVERIFY2(same_colours(shown.get(), expected.get()), qPrintable(label));
        }
    }
}

QTEST_MAIN(ResizeBatchTest)
#include "resize_batch_test.moc"
