// Step 2 through the real window with photos that are large against what the
// preview may hold: more stages than its memory budget keeps are still shown,
// each the photo through the pipeline up to it, and the process stays within
// the preview's stated footprint; and an arrow pressed while a slow stage is
// being made never leaves the photo before on show, not for one turn of the
// event loop.
#include "dialogs.h"
#include "filter/imagefilter.h"
#include "fmain.h"
#include "fmainfile.h"
#include "cwidgetworkflow.h"
#include "fmainworkflow.h"
#include "image/sn_image.h"
#include "msganswer.h"
#include "operation.h"
#include "pages_fixture.h"
#include "photobatch.h"
#include "preview.h"
#include "zv_test.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <fstream>
#include <memory>
#include <string>

using pages::child;

namespace
{

const int k_wait = 120000;

void clickTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(index).center());
}

QImage shown(QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).toImage();
}

// The process's resident size and its peak since the peak was last reset,
// in bytes (from /proc/self/status); -1 where the kernel does not say.
long long statusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    return -1;
}

// Starts a new peak at the present resident size (Linux 4.0 on).
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

// A photo whose every pixel differs from its neighbours, so that a flip, a
// roll or a swap of channels shows in any pixel looked at.
bool writePhoto(const QString &file, int width, int height, int seed)
{
    zvtest::ImagePtr image(zvtest::make_image(width, height, false, [seed](int x, int y) {
        return SN_PIXEL(255, (x * 7 + seed) & 0xFF, (y * 5 + x) & 0xFF, (x * 3 + y * 11) & 0xFF);
    }));
    sn_image_write_params_t params = {90, 24, 0, 0};
    return sn_image_save(image.get(), QFile::encodeName(file).constData(), SN_IMAGE_FORMAT_BMP,
                         &params) == 0;
}

// The photo through the first `stages` operations of the page, as the
// batch's filters make it.
zvtest::ImagePtr expectedStage(FMainWorkflow *page, const QString &file, int stages)
{
    sn_image_t *image = sn_image_create_from_file(QFile::encodeName(file).constData(), -1);
    for (int i = 0; image && i < stages; i++) {
        imagefilter_t *filter = page->operations()[i]->createFilter(file, 0);
        imagefilter_execute(filter, image);
        imagefilter_destroy(filter);
    }
    return zvtest::ImagePtr(image);
}

// Whether the label shows that picture: its size and a few pixels spread
// over it.
bool showsPicture(QLabel *label, const sn_image_t *want)
{
    const QImage image = shown(label);
    if (!want || image.size() != QSize(want->width, want->height))
        return false;
    const int xs[] = {0, want->width / 3, want->width - 1};
    const int ys[] = {0, want->height / 2, want->height - 1};
    for (int y : ys)
        for (int x : xs) {
            const uint32_t p = want->frames[0].rows[y][x];
            if ((image.pixel(x, y) & 0xFFFFFF) !=
                (qRgb(SN_PIXEL_R(p), SN_PIXEL_G(p), SN_PIXEL_B(p)) & 0xFFFFFF))
                return false;
        }
    return true;
}

// Turns the event loop until the label shows want; false when, on any turn
// before, it showed a picture that is not want: another photo's, an earlier
// setting's or an earlier stage's.
bool turnsShowNothingBut(QLabel *label, const sn_image_t *want)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (showsPicture(label, want))
            return true;
        if (!shown(label).isNull() || clock.elapsed() > k_wait)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

class PreviewStagesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<zvtest::TempDir> m_dir;

    QString path(const char *name) const
    {
        return QString::fromStdString(m_dir->file(name));
    }

    // The window on Step 2 with every photo of folder in its list.
    void openOnStepTwo(FMain &window, const QString &folder)
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Dialogs::hooks().existingDirectory = [folder](QWidget *, const QString &, const QString &,
                                                      QFileDialog::Options) { return folder; };
        QTest::mouseClick(child<QPushButton>(window.filePage(), "btnAddFolder"), Qt::LeftButton);
        clickTab(window.tabWidget(), 1);
    }

    // One operation by the chooser, with its settings as they come.
    void addOperation(FMainWorkflow *flow, int category, int row)
    {
        const int before = flow->operations().size();
        pages::answerChooser(category, row);
        QTest::mouseClick(child<QPushButton>(flow, "btnAdd"), Qt::LeftButton);
        QCOMPARE(flow->operations().size(), before + 1);
    }

private slots:
    void initTestCase()
    {
        sn_image_init();
    }
    void cleanupTestCase()
    {
        sn_image_uninit();
    }
    void init()
    {
        m_dir.reset(new zvtest::TempDir);
        MsgAnswer::clear();
        Dialogs::reset();
    }
    void cleanup()
    {
        Dialogs::reset();
        QCOMPARE(MsgAnswer::unexpected(), 0);
        m_dir.reset();
    }

    // Eight operations that keep the size of a 12-megapixel-byte photo, with
    // room for four of its stages: the Result and a stage in the middle are
    // the photo through the pipeline up to them, and the process grows by no
    // more than the preview's footprint: its budget, and the display's
    // picture with the one being converted beside it.
    void moreStagesThanTheBudgetHolds()
    {
        const int width = 2048, height = 1536;
        const size_t stageBytes = (size_t)width * height * 4;
        const size_t budget = stageBytes * 9 / 2;
        const QString folder = path("large");
        QVERIFY(QDir().mkpath(folder));
        const QString photo = folder + QStringLiteral("/photo.bmp");
        QVERIFY(writePhoto(photo, width, height, 1));

        FMain window;
        openOnStepTwo(window, folder);
        FMainWorkflow *flow = window.workflowPage();
        QTabWidget *tabs = child<QTabWidget>(flow, "twPreview");
        QLabel *result = child<QLabel>(flow, "lbFinal");
        QLabel *current = child<QLabel>(flow, "lbCurrent");
        const zvtest::ImagePtr original = expectedStage(flow, photo, 0);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(result, original.get()), k_wait);

        flow->previewEngine()->memory_budget.store(budget);
        const long long before = statusBytes("VmRSS");
        const bool measured = before > 0 && resetPeak();

        // Negative, Flip, Swap Colors, Roll, Negative, Flip, Gray, Negative.
        const int chosen[][2] = {{2, 4}, {1, 1}, {2, 5}, {1, 3}, {2, 4}, {1, 1}, {2, 3}, {2, 4}};
        for (const auto &c : chosen)
            addOperation(flow, c[0], c[1]);
        const int count = (int)(sizeof chosen / sizeof chosen[0]);
        QVERIFY((size_t)(count + 1) * stageBytes > budget);

        const zvtest::ImagePtr last = expectedStage(flow, photo, count);
        QCOMPARE(tabs->currentIndex(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(result, last.get()), k_wait);

        // A stage in the middle, on "Current": let go for room while the
        // Result was made, and made again from the nearest stage kept.
        pages::pressStrip(child<CWidgetWorkflow>(flow, "widgetWorkflowStrip"), 3,
                          child<CWidgetWorkflow>(flow, "widgetWorkflowStrip")->pieceX(3) + 10);
        QCOMPARE(flow->selectedIndex(), 3);
        clickTab(tabs, 1);
        const zvtest::ImagePtr middle = expectedStage(flow, photo, 4);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(current, middle.get()), k_wait);
        // The Result's picture is not held while it is not on show.
        QVERIFY(result->pixmap(Qt::ReturnByValue).isNull());
        clickTab(tabs, 2);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(result, last.get()), k_wait);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // A sanitizer keeps freed memory aside and adds its own: the
        // resident size says nothing of the preview there.
        (void)measured;
#else
        QVERIFY2(measured, "the kernel does not reset the peak resident size");
        const long long grown = statusBytes("VmHWM") - before;
        // Beyond the pictures, a few megabytes for the operations' panels and
        // strip pieces, and malloc's own bookkeeping.
        const long long bound = (long long)(budget + 2 * stageBytes) + (24ll << 20);
        QVERIFY2(
            grown <= bound,
            qPrintable(
                QStringLiteral("grew %1 MiB, bound %2 MiB").arg(grown >> 20).arg(bound >> 20)));
#endif
        window.stopWorkers();
    }

    // Three photos of their own sizes and colours through an enlargement and
    // a Negative: after Next, and after Previous while the new photo's stages
    // are being made, no turn of the event loop shows the photo before.
    void arrowsNeverShowThePhotoBefore()
    {
        const QString folder = path("three");
        QVERIFY(QDir().mkpath(folder));
        const int sizes[3][2] = {{800, 600}, {600, 800}, {700, 500}};
        const char *names[3] = {"a.bmp", "b.bmp", "c.bmp"};
        QStringList photos;
        for (int i = 0; i < 3; i++) {
            photos << folder + QLatin1Char('/') + QLatin1String(names[i]);
            QVERIFY(writePhoto(photos.last(), sizes[i][0], sizes[i][1], 40 * i));
        }

        FMain window;
        openOnStepTwo(window, folder);
        FMainWorkflow *flow = window.workflowPage();
        QLabel *result = child<QLabel>(flow, "lbFinal");
        fileman_t *list = photobatch_get_fileman(photobatch_get_instance());
        QCOMPARE(fileman_count(list), 3);

        addOperation(flow, 1, 2); // Image: Resize, to 500 % a side: a slow stage
        QWidget *settings = flow->operations()[0]->widget();
        QTest::mouseClick(child<QRadioButton>(settings, "rbPercents"), Qt::LeftButton);
        pages::typeOver(child<QSpinBox>(settings, "sbWidth"), QStringLiteral("500"));
        pages::typeOver(child<QSpinBox>(settings, "sbHeight"), QStringLiteral("500"));
        addOperation(flow, 2, 4); // Color: Negative
        flow->applyPendingEdits();
        zvtest::ImagePtr results[3];
        for (int i = 0; i < 3; i++)
            results[i] = expectedStage(flow, photos[i], 2);
        QCOMPARE(results[0]->width, 4000);
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(result, results[0].get()), k_wait);

        // Each turn: the label holds nothing, or the picture of the photo
        // that is current now.
        auto turnsUntilShown = [&](int photo) {
            return turnsShowNothingBut(result, results[photo].get());
        };
        QToolButton *next = child<QToolButton>(flow, "btnPreviewNext");
        QToolButton *previous = child<QToolButton>(flow, "btnPreviewPrevious");
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(fileman_get_current(list), 1);
        QVERIFY(turnsUntilShown(1));

        // Next, then Previous as soon as the third photo's run has begun.
        QSignalSpy stageDone(flow, &FMainWorkflow::previewStageDone);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(fileman_get_current(list), 2);
        QVERIFY(stageDone.wait(k_wait) || !stageDone.isEmpty());
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(fileman_get_current(list), 1);
        QVERIFY(turnsUntilShown(1));
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(fileman_get_current(list), 0);
        QVERIFY(turnsUntilShown(0));
        window.stopWorkers();
    }

    // A setting clicked, an operation removed and a profile loaded while
    // the tab shows an enlarged photo: from the turn after each, the tab
    // holds nothing or the photo through the pipeline as it now stands.
    void changesNeverLeaveAnEarlierPicture()
    {
        const QString folder = path("one");
        QVERIFY(QDir().mkpath(folder));
        const QString photo = folder + QStringLiteral("/a.bmp");
        QVERIFY(writePhoto(photo, 800, 600, 3));
        FMain window;
        openOnStepTwo(window, folder);
        FMainWorkflow *flow = window.workflowPage();
        QTabWidget *tabs = child<QTabWidget>(flow, "twPreview");
        QLabel *result = child<QLabel>(flow, "lbFinal");
        CWidgetWorkflow *strip = child<CWidgetWorkflow>(flow, "widgetWorkflowStrip");

        addOperation(flow, 1, 2); // Image: Resize, to 500 % a side
        QWidget *settings = flow->operations()[0]->widget();
        QTest::mouseClick(child<QRadioButton>(settings, "rbPercents"), Qt::LeftButton);
        pages::typeOver(child<QSpinBox>(settings, "sbWidth"), QStringLiteral("500"));
        pages::typeOver(child<QSpinBox>(settings, "sbHeight"), QStringLiteral("500"));
        addOperation(flow, 1, 1); // Image: Flip
        addOperation(flow, 2, 4); // Color: Negative
        flow->applyPendingEdits();
        QTRY_VERIFY_WITH_TIMEOUT(showsPicture(result, expectedStage(flow, photo, 3).get()), k_wait);
        const QString profile = path("three.zvp");
        QVERIFY(window.saveProfile(profile));

        // A setting: the flip turns vertical as its box is clicked.
        pages::pressStrip(strip, 1, strip->pieceX(1) + 10);
        QCOMPARE(flow->selectedIndex(), 1);
        QTest::mouseClick(child<QCheckBox>(flow->operations()[1]->widget(), "chbVertical"),
                          Qt::LeftButton);
        QVERIFY(turnsShowNothingBut(result, expectedStage(flow, photo, 3).get()));

        // A removal: the Negative goes.
        pages::pressStrip(strip, 2, strip->pieceX(2) + 10);
        QCOMPARE(flow->selectedIndex(), 2);
        QTest::mouseClick(child<QPushButton>(flow, "btnRemove"), Qt::LeftButton);
        QCOMPARE(flow->operations().size(), 2);
        QVERIFY(turnsShowNothingBut(result, expectedStage(flow, photo, 2).get()));

        // A profile: the three operations as they were saved, by the menu.
        Dialogs::hooks().openFileName = [profile](QWidget *, const QString &, const QString &,
                                                  const QString &) { return profile; };
        QAction *load = nullptr;
        for (QAction *menu : window.menuBar()->actions())
            for (QAction *action : menu->menu() ? menu->menu()->actions() : QList<QAction *>())
                if (action->text() == QStringLiteral("&Load Profile..."))
                    load = action;
        QVERIFY(load);
        load->trigger();
        QCOMPARE(flow->operations().size(), 3);
        QVERIFY(turnsShowNothingBut(result, expectedStage(flow, photo, 3).get()));

        // Current, on the Flip: a stage before the Result, asked on its tab.
        pages::pressStrip(strip, 1, strip->pieceX(1) + 10);
        clickTab(tabs, 1);
        QVERIFY(turnsShowNothingBut(child<QLabel>(flow, "lbCurrent"),
                                    expectedStage(flow, photo, 2).get()));
        window.stopWorkers();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    PreviewStagesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "previewstages_test.moc"
