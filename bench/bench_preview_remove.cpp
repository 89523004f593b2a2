/*
 * The Step 2 page's answer to Remove while the preview worker is in the
 * middle of a run: a 24-megapixel photo with six rotations of one degree, the
 * Result tab shown, an operation removed while a later stage is being
 * computed. The longest stall of the interface thread (the click itself and
 * every event handled until the removed operation is freed and the run has
 * ended) is set beside what waiting on the interface thread for the worker to
 * be idle costs at the same point, measured side by side in the same run.
 * Target: a stall of at most 50 ms, judged on the middle round: a virtual
 * machine's host takes the core away for 20-70 ms now and then, and a round
 * it falls into says nothing of the program. The longest round is printed,
 * and beside it the longest pause a bare loop on this thread saw over the
 * same rounds. The stall ends once the new Result is shown: its copy into
 * the display is part of it, as it is of every change of the pipeline.
 */
#include "base/sn_log.h"
#include "bench_preview_photo.h"
#include "bench_util.h"
#include "fmainworkflow.h"
#include "operation.h"
#include "photobatch.h"
#include "preview.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

const int k_width = 6000;
const int k_height = 4000;
const int k_operations = 6;
const double k_targetMs = 50.0;

// Handles events until done() or the limit; the longest single pass goes
// to *longest. False on the limit.
template <class F> bool pumpUntil(F done, double limitSeconds, double *longest)
{
    const double until = bench_now_seconds() + limitSeconds;
    while (!done()) {
        if (bench_now_seconds() > until)
            return false;
        const double start = bench_now_seconds();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        *longest = std::max(*longest, bench_now_seconds() - start);
        if (!done())
            usleep(500);
    }
    return true;
}

bool idle(FMainWorkflow &page)
{
    return preview_wait_idle(page.previewEngine(), 0) == 0;
}

// Fills the pipeline up to six rotations, waits for the worker to be done,
// then starts a run from stage 1 and returns shortly after stage 2 is
// stored: the worker is turning the photo for a later stage then.
bool midRun(FMainWorkflow &page)
{
    const OperationParamList degree = {{"angle", "1"}};
    while (page.operations().count() < k_operations)
        page.insertOperation("rotate", page.operations().count(), &degree);
    double ignored = 0;
    if (!pumpUntil([&] { return idle(page); }, 120, &ignored))
        return false;
    int stored = 0;
    QMetaObject::Connection watch = QObject::connect(&page, &FMainWorkflow::previewStageDone,
                                                     [&stored](int stage) { stored = stage; });
    preview_invalidate(page.previewEngine(), 1, 1);
    const bool reached = pumpUntil([&] { return stored >= 2; }, 60, &ignored);
    QObject::disconnect(watch);
    // The stage is reported from the worker as it is stored: give the worker
    // time to be well inside the next one.
    const double inside = bench_now_seconds() + 0.1;
    pumpUntil([&] { return bench_now_seconds() > inside; }, 1, &ignored);
    return reached && !idle(page);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = bench_preview_begin(argc, argv, 5);
    QApplication app(argc, argv);
    BenchPreviewPhoto photo;
    if (!bench_preview_photo_create(&photo, "bench_preview_remove", k_width, k_height))
        return 1;

    int status = 0;
    {
        FMainWorkflow page;
        page.resize(1000, 700);
        page.show();
        page.findChild<QTabWidget *>(QStringLiteral("twPreview"))->setCurrentIndex(2);
        QPushButton *remove = page.findChild<QPushButton *>(QStringLiteral("btnRemove"));
        QLabel *result = page.findChild<QLabel *>(QStringLiteral("lbFinal"));
        page.updatePreviewFile();

        std::vector<double> stalls, waits;
        double machine = 0;
        for (int i = 0; i < rounds; i++) {
            // Remove, as a person clicks it.
            if (!midRun(page)) {
                fprintf(stderr, "round %d: no run in progress FAILED\n", i);
                return 1;
            }
            QMetaObject::invokeMethod(&page, "on_CurrentIndexChanged", Q_ARG(int, 4));
            const qint64 shown = result->pixmap(Qt::ReturnByValue).cacheKey();
            bool freed = false;
            QObject::connect(page.operations()[4]->widget(), &QObject::destroyed,
                             [&freed] { freed = true; });
            const double start = bench_now_seconds();
            remove->click();
            double longest = bench_now_seconds() - start;
            if (page.operations().count() != k_operations - 1 ||
                !pumpUntil(
                    [&] {
                        return freed && idle(page) &&
                               result->pixmap(Qt::ReturnByValue).cacheKey() != shown;
                    },
                    60, &longest)) {
                fprintf(stderr, "round %d: remove FAILED\n", i);
                return 1;
            }
            stalls.push_back(longest);
            machine = std::max(machine, bench_machine_pause_ms(0.5));

            // The same point, waited out on the interface thread.
            if (!midRun(page)) {
                fprintf(stderr, "round %d: no run in progress FAILED\n", i);
                return 1;
            }
            const double begin = bench_now_seconds();
            preview_wait_idle(page.previewEngine(), 5000);
            waits.push_back(bench_now_seconds() - begin);
            if (getenv("BENCH_VERBOSE"))
                printf("  round %d: remove stall %.1f ms, waiting for idle %.1f ms\n", i,
                       stalls.back() * 1e3, waits.back() * 1e3);
        }
        const double stall = bench_median(stalls) * 1e3;
        const double worst = *std::max_element(stalls.begin(), stalls.end()) * 1e3;
        const double wait = *std::max_element(waits.begin(), waits.end()) * 1e3;
        printf("preview remove: %dx%d, %d rotations, Result tab, %d rounds\n", k_width, k_height,
               k_operations, rounds);
        printf("  remove mid-run, new Result shown -> longest interface stall: %8.2f ms "
               "(middle round; longest round %.2f ms)\n",
               stall, worst);
        printf("  waiting for the worker on the interface (longest round):     %8.2f ms\n", wait);
        printf("  the machine's own longest pause of a bare loop, same rounds:  %8.2f ms\n",
               machine);
        printf("  ratio to the %.0f ms target: %.2f (at most 1.00) %s\n", k_targetMs,
               stall / k_targetMs, stall <= k_targetMs ? "PASS" : "FAIL");
        status = stall <= k_targetMs ? 0 : 1;
        page.stopPreview();
    }
    bench_preview_photo_destroy(photo);
    sn_image_uninit();
    return status;
}
