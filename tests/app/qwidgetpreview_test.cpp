// Tests of the preview display on the page's own form: the pixel copy of a
// stage (opaque and with alpha), the label of the visible tab, stages that
// are still to come, too large to hold or too large for a QImage, copies that
// a change overtakes, the scroll areas, and the square size hint. Stages are
// put into a preview engine whose worker stays disabled, so nothing but the
// test changes them.
#include "fmainworkflow.h"
#include "photobatch.h"
#include "preview.h"
#include "qwidgetpreview.h"
#include "base/sn_thread.h"
#include "zv_test.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{

sn_image_t *makeStage(int width, int height, bool alpha, uint32_t seed)
{
    return zvtest::make_image(width, height, alpha, [seed](int x, int y) {
        return SN_PIXEL((x * 40 + 7) & 0xFF, (x * 17 + seed) & 0xFF, (y * 29) & 0xFF, 200);
    });
}

// Lets the first queued call to the watched object (the copier's hand-back)
// wait until action has run: whatever the copier found was found before it.
class HandBackWatch : public QObject
{
public:
    explicit HandBackWatch(std::function<void()> action) : m_action(std::move(action)) {}
    bool seen() const
    {
        return m_seen;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::MetaCall) {
            m_seen = true;
            m_action();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
    bool m_seen = false;
};

} // namespace

// A stage past a megapixel reaches the display through its copier thread: on
// a busy machine under a sanitizer that took 6.5 s.
static const int k_wait_ms = 120000;
class QWidgetPreviewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stageGoesToTheVisibleTabWithItsAlpha();
    void stageThatDoesNotStandShowsNoOtherPicture();
    void stageTooLargeForAQImageIsNotShown();
    void largeStageIsCopiedOffTheInterfaceThread();
    void copyOvertakenByAChangeIsAskedForAgain();
    void anotherPhotoGoesWhileTheCopierIsBusy();
    void tooLargeTextGoesWithItsPhoto();
    void scrollAreasCentreOrScroll();
    void sizeHintIsASquareOfTheHeight();

private:
    void putStage(int stage, sn_image_t *image);
    void refuse(int stage);
    void addPhotos()
    {
        m_photo = fileman_add(m_list, m_dir->file("photo.jpg").c_str(), 0, 0);
        m_other = fileman_add(m_list, m_dir->file("other.jpg").c_str(), 0, 0);
    }
    QString text(const char *name)
    {
        return label(name)->text();
    }
    QLabel *label(const char *name)
    {
        return m_display->findChild<QLabel *>(QLatin1String(name));
    }

    FMainWorkflow *m_page = nullptr;
    QWidgetPreview *m_display = nullptr;
    QTabWidget *m_tabs = nullptr;
    preview_t *m_preview = nullptr;
    fileman_t *m_list = nullptr;
    std::unique_ptr<zvtest::TempDir> m_dir;
    // The places of the two photos in the list, which keeps its paths sorted.
    int m_photo = -1;
    int m_other = -1;
};

void QWidgetPreviewTest::initTestCase()
{
    sn_image_init();
    QVERIFY(photobatch_create_instance() == 0);
}

void QWidgetPreviewTest::init()
{
    m_page = new FMainWorkflow;
    m_page->resize(790, 558);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    m_page->stopPreview(); // the page's own engine would compete with the test's stages
    m_display = m_page->findChild<QWidgetPreview *>(QStringLiteral("widgetPreview"));
    QVERIFY(m_display);
    QVERIFY(!m_display->preview());
    m_tabs = m_display->findChild<QTabWidget *>(QStringLiteral("twPreview"));
    QVERIFY(m_tabs);
    m_preview = preview_create(nullptr, nullptr, nullptr); // never enabled
    QVERIFY(m_preview);
    m_display->setPreview(m_preview);

    // The stages stand for the current file of the batch engine's list, the
    // first of two photos, whose source has been loaded once.
    m_dir.reset(new zvtest::TempDir);
    m_list = photobatch_get_fileman(photobatch_get_instance());
    fileman_clear(m_list);
    for (const char *name : {"photo.jpg", "other.jpg"})
        QVERIFY(zvtest::write_small_jpeg(m_dir->file(name)));
    addPhotos();
    QVERIFY(m_photo >= 0 && m_other >= 0 && m_photo != m_other);
    fileman_set_current(m_list, m_photo);
    sn_thread_mutex_lock(m_preview->schedule_mutex);
    m_preview->source_path = strdup(m_dir->file("photo.jpg").c_str());
    sn_thread_mutex_unlock(m_preview->schedule_mutex);
    m_preview->source_serial.fetch_add(1);
    putStage(0, makeStage(4, 4, false, 1));
}

void QWidgetPreviewTest::cleanup()
{
    delete m_page;
    m_page = nullptr;
    QCOMPARE(preview_destroy(m_preview), 0);
    m_preview = nullptr;
    fileman_clear(m_list);
    m_dir.reset();
}

// The stage stands for the photo and pipeline as they are now, as a stage
// that a run stores does: it was made at the clock's present value.
void QWidgetPreviewTest::putStage(int stage, sn_image_t *image)
{
    sn_thread_mutex_lock(m_preview->mutex);
    sn_image_t *old = m_preview->images[stage];
    m_preview->images[stage] = image;
    m_preview->made[stage] = image ? m_preview->clock.load() : 0;
    if (stage == 0)
        m_preview->source_stored.store(image != nullptr);
    sn_thread_mutex_unlock(m_preview->mutex);
    sn_image_destroy(old);
}

// The last run could not hold stage within the memory budget.
void QWidgetPreviewTest::refuse(int stage)
{
    sn_thread_mutex_lock(m_preview->mutex);
    m_preview->unheld = stage;
    m_preview->unheld_made = m_preview->clock.load();
    sn_thread_mutex_unlock(m_preview->mutex);
}

void QWidgetPreviewTest::stageGoesToTheVisibleTabWithItsAlpha()
{
    QCOMPARE(m_tabs->currentIndex(), 2); // the form opens on "Result"
    QCOMPARE(m_tabs->tabPosition(), QTabWidget::South);
    QCOMPARE(m_tabs->tabText(0), QStringLiteral("Original"));
    QCOMPARE(m_tabs->tabText(1), QStringLiteral("Current"));
    QCOMPARE(m_tabs->tabText(2), QStringLiteral("Result"));
    for (const char *name : {"lbOriginal", "lbCurrent", "lbFinal"})
        QVERIFY(label(name)->pixmap(Qt::ReturnByValue).isNull());

    struct Case {
        int tab;
        bool alpha;
        const char *label;
        const char *content;
    } cases[] = {
        {0, false, "lbOriginal", "saWidgetOriginal"},
        {1, true, "lbCurrent", "saWidgetCurrent"},
        {2, true, "lbFinal", "saWidgetFinal"},
    };
    const char *names[3] = {"lbOriginal", "lbCurrent", "lbFinal"};
    int previous = -1;
    for (const Case &c : cases) {
        sn_image_t *stage = makeStage(7, 5, c.alpha, (uint32_t)c.tab);
        putStage(3, stage);
        if (previous >= 0)
            QVERIFY(!label(names[previous])->pixmap(Qt::ReturnByValue).isNull());
        m_tabs->setCurrentIndex(c.tab);
        m_display->on_previewChange(3);
        QImage shown = label(c.label)
                           ->pixmap(Qt::ReturnByValue)
                           .toImage()
                           .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), QSize(7, 5));
        // The expected picture takes the same way into a pixmap and back, so
        // that the pixmap's premultiplied rounding cancels out.
        QImage want(7, 5, QImage::Format_ARGB32);
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) {
                const uint32_t p = stage->frames[0].rows[y][x];
                want.setPixel(x, y,
                              qRgba(SN_PIXEL_R(p), SN_PIXEL_G(p), SN_PIXEL_B(p),
                                    c.alpha ? SN_PIXEL_A(p) : 255));
            }
        QCOMPARE(shown, QPixmap::fromImage(want).toImage().convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(shown.pixel(0, 0) >> 24, c.alpha ? 7u : 255u);
        // The content holds the label and its 2-pixel margins, so that the
        // label keeps the whole picture once the layout has run.
        QWidget *content = m_display->findChild<QWidget *>(QLatin1String(c.content));
        QCOMPARE(content->minimumSize(), QSize(11, 9));
        QCOMPARE(content->maximumSize(), QSize(11, 9));
        QCoreApplication::processEvents();
        QCOMPARE(label(c.label)->size(), QSize(7, 5));
        // The tabs not on show hold no picture: each is asked for its stage
        // again when it is chosen.
        for (int other = 0; other < 3; other++)
            if (other != c.tab)
                QVERIFY(label(names[other])->pixmap(Qt::ReturnByValue).isNull());
        previous = c.tab;
    }
}

// A stage that does not stand: while it is to come the label keeps this
// photo's picture, but never another photo's; a stage too large to hold says
// so in the label, without a picture; when nothing can be shown, nothing is.
void QWidgetPreviewTest::stageThatDoesNotStandShowsNoOtherPicture()
{
    QSignalSpy shown(m_display, &QWidgetPreview::stageShown);
    putStage(1, makeStage(6, 3, false, 2));
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));

    // A change reaches stage 1: its picture is still in its slot, but it is
    // to come. The label lets go of the picture of the earlier setting at
    // once, and says nothing.
    preview_invalidate(m_preview, 1, 0);
    shown.clear();
    for (int stage : {1, 5, 64}) {
        m_display->on_previewChange(stage);
        QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(text("lbFinal").isEmpty());
    }
    QCOMPARE(shown.count(), 0);

    // Too large to hold: that stage and those after it say so instead of
    // showing a stage before them, until a change lets them be tried again.
    putStage(1, makeStage(6, 3, false, 3));
    refuse(2);
    const QString tooLarge = QStringLiteral("This stage is too large to preview.");
    for (int stage : {2, 3}) {
        m_display->on_previewChange(stage);
        QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(text("lbFinal"), tooLarge);
        QCOMPARE(shown.last()[0].toInt(), stage);
    }
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));
    QVERIFY(text("lbFinal").isEmpty());
    m_display->on_previewChange(3);
    QCOMPARE(text("lbFinal"), tooLarge);
    preview_invalidate(m_preview, 2, 0);
    shown.clear();
    m_display->on_previewChange(3);
    QVERIFY(text("lbFinal").isEmpty());
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(shown.count(), 0);

    // Past stage 64 nothing is made: nothing is shown.
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));
    m_display->on_previewChange(65);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(shown.last()[0].toInt(), 65);
    QCOMPARE(m_display->findChild<QWidget *>(QStringLiteral("saWidgetFinal"))->maximumSize(),
             QSize(4, 4));

    // Another photo made current: the picture of this one goes at once,
    // though nothing of the new one is there yet.
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));
    fileman_set_current(m_list, m_other);
    shown.clear();
    m_display->on_previewChange(1);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(shown.count(), 0);
    fileman_set_current(m_list, m_photo);

    // A photo that does not load, and no photo at all: nothing.
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));
    m_preview->load_failed.store(true);
    m_display->on_previewChange(1);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(shown.last()[0].toInt(), 1);
    m_preview->load_failed.store(false);
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));
    fileman_clear(m_list);
    m_display->on_previewChange(0);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(shown.last()[0].toInt(), 0);

    // Without an engine the label is left alone.
    addPhotos();
    fileman_set_current(m_list, m_photo);
    m_display->on_previewChange(0);
    QCOMPARE(label("lbFinal")->size(), QSize(4, 4));
    m_display->setPreview(nullptr);
    const qint64 last = label("lbFinal")->pixmap(Qt::ReturnByValue).cacheKey();
    putStage(0, makeStage(9, 9, false, 2));
    m_display->on_previewChange(0);
    QCOMPARE(label("lbFinal")->pixmap(Qt::ReturnByValue).cacheKey(), last);
}

void QWidgetPreviewTest::stageTooLargeForAQImageIsNotShown()
{
    putStage(0, makeStage(4, 4, false, 1));
    m_display->on_previewChange(0);
    QCOMPARE(label("lbFinal")->size(), QSize(4, 4));

    // A header whose rows a QImage cannot hold (a row over 2 GiB); its pixels
    // are never read, so none are allocated. The picture shown before is no
    // picture of it, so it goes.
    sn_image_t *huge = sn_image_create(700000000, 2, 1);
    QVERIFY(huge);
    static uint32_t *fakeRows[2] = {nullptr, nullptr};
    huge->frames[0].rows = fakeRows;
    putStage(1, huge);
    zvtest::LogCapture log;
    m_display->on_previewChange(1);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains("stage 1 image 700000000x2 FAILED!"), k_wait_ms);
    QTRY_VERIFY_WITH_TIMEOUT(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull(), k_wait_ms);
    huge->frames[0].rows = nullptr;
    // The mutex was released: the stage can be replaced and shown.
    putStage(1, makeStage(3, 3, false, 5));
    m_display->on_previewChange(1);
    QTRY_COMPARE_WITH_TIMEOUT(label("lbFinal")->size(), QSize(3, 3), k_wait_ms);
}

// A stage past a megapixel is copied while the interface goes on: the label
// changes once the copy is back on the interface thread, requests made
// meanwhile wait their turn at the copier, and only the latest is shown; a
// copy asked of an engine the display has let go of is never shown.
void QWidgetPreviewTest::largeStageIsCopiedOffTheInterfaceThread()
{
    QSignalSpy shown(m_display, &QWidgetPreview::stageShown);
    sn_image_t *large = makeStage(1200, 1000, false, 6);
    putStage(2, large);
    m_display->on_previewChange(2);
    QCOMPARE(shown.count(), 0);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, k_wait_ms);
    QCOMPARE(shown[0][0].toInt(), 2);
    const QImage picture = label("lbFinal")->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(picture.size(), QSize(1200, 1000));
    const uint32_t p = large->frames[0].rows[999][1111];
    QCOMPARE(picture.pixel(1111, 999) & 0xFFFFFFu,
             (uint32_t)qRgb(SN_PIXEL_R(p), SN_PIXEL_G(p), SN_PIXEL_B(p)) & 0xFFFFFFu);
    QCOMPARE(m_display->findChild<QWidget *>(QStringLiteral("saWidgetFinal"))->minimumSize(),
             QSize(1204, 1004));

    // A small stage asked for while a large one is being copied waits its
    // turn there; the large one's copy, handed back first, is not shown.
    // (When the copier is done before the second request, the small stage
    // is shown at once, before any wait could see it come: so the count is
    // waited for, not the signal.) Both copies come back in the order they
    // were asked for, so the large stage's would be shown before stage 2's.
    putStage(3, makeStage(1300, 1000, false, 7));
    putStage(0, makeStage(5, 5, false, 8));
    shown.clear();
    m_display->on_previewChange(3);
    m_display->on_previewChange(0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, k_wait_ms);
    QCOMPARE(shown[0][0].toInt(), 0);
    QCOMPARE(label("lbFinal")->size(), QSize(5, 5));
    m_display->on_previewChange(2);
    QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 2, k_wait_ms);
    QCOMPARE(shown[1][0].toInt(), 2);
    QCOMPARE(label("lbFinal")->size(), QSize(1200, 1000));

    // Let go of while the copier has the request: the copy, once back, is
    // dropped. The picture of stage 2 went when stage 3 was asked for.
    shown.clear();
    m_display->on_previewChange(3);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
    m_display->setPreview(nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 0);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());
}

// A copy that a change of the pipeline has overtaken by the time it is
// handed back is not shown: the stage is asked for again, and what stands
// then is shown.
void QWidgetPreviewTest::copyOvertakenByAChangeIsAskedForAgain()
{
    QVector<QSize> sizes;
    const QMetaObject::Connection recorder =
        connect(m_display, &QWidgetPreview::stageShown, this,
                [&sizes, this](int) { sizes.append(label("lbFinal")->size()); });
    putStage(3, makeStage(1300, 1000, false, 7));
    HandBackWatch watch([this]() {
        preview_invalidate(m_preview, 3, 0);
        putStage(3, makeStage(5, 5, false, 9));
    });
    m_display->installEventFilter(&watch);
    m_display->on_previewChange(3);
    QTRY_COMPARE_WITH_TIMEOUT(label("lbFinal")->size(), QSize(5, 5), k_wait_ms);
    QVERIFY(watch.seen());
    QCOMPARE(sizes, QVector<QSize>{QSize(5, 5)});
    m_display->removeEventFilter(&watch);
    disconnect(recorder);
}

// A picture of another photo goes as soon as a stage is asked for, also
// while the copier is still busy with a large stage of that photo; neither
// that copy nor the new photo's stage, still to come, shows anything.
void QWidgetPreviewTest::anotherPhotoGoesWhileTheCopierIsBusy()
{
    QVector<QSize> sizes;
    const QMetaObject::Connection recorder =
        connect(m_display, &QWidgetPreview::stageShown, this,
                [&sizes, this](int) { sizes.append(label("lbFinal")->size()); });
    putStage(1, makeStage(6, 3, false, 2));
    m_display->on_previewChange(1);
    QCOMPARE(label("lbFinal")->size(), QSize(6, 3));
    putStage(3, makeStage(4000, 3000, false, 7));
    m_display->on_previewChange(3);
    fileman_set_current(m_list, m_other);
    m_display->on_previewChange(1);
    QVERIFY(label("lbFinal")->pixmap(Qt::ReturnByValue).isNull());

    // Back to the first photo: its stage follows the requests before it.
    fileman_set_current(m_list, m_photo);
    m_display->on_previewChange(1);
    QTRY_COMPARE_WITH_TIMEOUT(label("lbFinal")->size(), QSize(6, 3), k_wait_ms);
    QCOMPARE(sizes, (QVector<QSize>{QSize(6, 3), QSize(6, 3)}));
    disconnect(recorder);
}

// The line saying that a stage is too large is about the photo it was said
// for: another photo made current takes it away, as it takes a picture.
void QWidgetPreviewTest::tooLargeTextGoesWithItsPhoto()
{
    refuse(2);
    m_display->on_previewChange(2);
    QCOMPARE(text("lbFinal"), QStringLiteral("This stage is too large to preview."));
    fileman_set_current(m_list, m_other);
    m_display->on_previewChange(2);
    QVERIFY(text("lbFinal").isEmpty());
}

void QWidgetPreviewTest::scrollAreasCentreOrScroll()
{
    QScrollArea *area = m_display->findChild<QScrollArea *>(QStringLiteral("saFinial"));
    QVERIFY(area);
    QVERIFY(!area->widgetResizable());
    QCOMPARE(area->alignment(), Qt::AlignCenter);
    for (const char *name : {"saOriginal", "saCurrent"}) {
        QScrollArea *other = m_display->findChild<QScrollArea *>(QLatin1String(name));
        QVERIFY(other && !other->widgetResizable() && other->alignment() == Qt::AlignCenter);
    }

    putStage(2, makeStage(20, 10, false, 3));
    m_display->on_previewChange(2);
    QTRY_VERIFY_WITH_TIMEOUT(area->widget()->size() == QSize(24, 14), k_wait_ms);
    const QRect small = area->widget()->geometry();
    const QSize view = area->viewport()->size();
    QVERIFY(qAbs(small.center().x() - view.width() / 2) <= 1);
    QVERIFY(qAbs(small.center().y() - view.height() / 2) <= 1);
    QVERIFY(!area->horizontalScrollBar()->isVisible());

    putStage(2, makeStage(2000, 1500, false, 4));
    m_display->on_previewChange(2);
    QTRY_VERIFY_WITH_TIMEOUT(area->horizontalScrollBar()->isVisible(), k_wait_ms);
    QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), k_wait_ms);
    QCOMPARE(area->horizontalScrollBar()->maximum(), 2004 - area->viewport()->width());
}

void QWidgetPreviewTest::sizeHintIsASquareOfTheHeight()
{
    QWidgetPreview bare;
    QCOMPARE(bare.sizeHint(), bare.QWidget::sizeHint());

    // Never wider than its square, narrower where the settings need room.
    QCOMPARE(m_display->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(m_display->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    for (int height : {558, 700, 420}) {
        m_page->resize(790, height);
        QTRY_COMPARE_WITH_TIMEOUT(m_display->sizeHint(),
                                  QSize(m_display->height(), m_display->height()), k_wait_ms);
        QTRY_COMPARE_WITH_TIMEOUT(m_display->width(), m_display->height(), k_wait_ms);
    }
    // Tall and narrow: the square would take the settings' width; the
    // preview gives way and the settings pane keeps what its panel needs.
    QScrollArea *settings = m_page->findChild<QScrollArea *>(QStringLiteral("saConfigContent"));
    QVERIFY(settings);
    m_page->resize(m_page->minimumSizeHint().width(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(m_display->sizeHint(),
                              QSize(m_display->height(), m_display->height()), k_wait_ms);
    QTRY_VERIFY_WITH_TIMEOUT(m_display->width() < m_display->height(), k_wait_ms);
    QVERIFY(settings->width() >= settings->minimumWidth());
    QVERIFY(!settings->horizontalScrollBar()->isVisible());
    QVERIFY(!m_display->geometry().intersects(settings->parentWidget()->geometry()));
}

QTEST_MAIN(QWidgetPreviewTest)
#include "qwidgetpreview_test.moc"
