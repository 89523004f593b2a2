/*
 * The Step 2 preview of a 45-megapixel photo (8256 x 5504, photo-like JPEG)
 * through nine operations that keep its size: from the photo made current to
 * the Result tab showing the last stage, beside the batch engine taking the
 * same photo through the same pipeline to a JPEG in a temporary folder (from
 * its start to the file written). Each runs in a child process of its own,
 * the page built and idle before the photo comes, so that its peak resident
 * size is its own and the making of the photo does not count; the peak is
 * given as growth over the resident size just before the photo came.
 * Targets: preview / batch time at most 2.0 (medians: the preview keeps a
 * copy of every stage, so that an edit remakes only what it changed, and
 * converts the last one for the screen, where the batch works on one picture
 * in place), and the preview's
 * largest peak growth under a quarter of the physical memory, the bound its
 * stages are kept within. The picture shown must be the last stage: of the
 * batch output's size, with the pixels that the filters run directly on the
 * photo give (a child of its own hashes every stage); an earlier stage is a
 * WRONG STAGE, a miss.
 *
 * Usage: bench_preview_large [rounds]   (default 3)
 */
#include "bench_child.h"
#include "bench_preview_photo.h"
#include "bench_util.h"

#include "codec/sn_jpeg_scaled.h"
#include "filter/imagefilter.h"
#include "fmainworkflow.h"
#include "operation.h"
#include "outputconfig.h"
#include "photobatch.h"
#include "preview.h"
#include "qwidgetpreview.h"
#include "snimageqt.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace
{

const int k_width = 8256;
const int k_height = 5504;
const double k_targetTime = 2.0;
const double k_targetMemory = 1.0;
// A 45-megapixel photo through nine operations takes seconds: a child that
// has not shown the Result by then will not.
const double k_childLimitSeconds = 60;

struct Step {
    const char *kind;
    OperationParamList params;
};

// Colour, geometry and text: every stage differs from the one before it
// over the whole picture or a stamp's area, and none changes the size.
const std::vector<Step> &pipeline()
{
    static const QString font = QStringLiteral("DejaVu Sans,96,-1,5,50,0,0,0,0,0");
    static const std::vector<Step> steps = {
        {"auto_contrast", {}},
        {"coloration", {{"r", "255"}, {"g", "153"}, {"b", "0"}}},
        {"negative", {}},
        {"swap_colors", {{"r", "b"}, {"g", "r"}, {"b", "g"}}},
        {"flip", {{"horizontal", "1"}, {"vertical", "0"}}},
        {"roll", {{"x", "10%"}, {"y", "5%"}}},
        {"gray", {}},
        {"stamp_text", {{"text", "Zandrevik"}, {"font", font}, {"transparency", "0"}}},
        {"watermark_text",
         {{"text", "proof"},
          {"font", font},
          {"transparency", "50"},
          {"x_space", "200"},
          {"y_space", "200"}}},
    };
    return steps;
}

int operationCount()
{
    return (int)pipeline().size();
}

void insertPipeline(FMainWorkflow &page)
{
    for (const Step &step : pipeline())
        page.insertOperation(step.kind, page.operations().count(), &step.params);
}

// The process's peak resident size so far, in KiB.
long peakKib()
{
    struct rusage usage;
    return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

// FNV-1a over the picture's pixels, row by row (not the padding).
uint64_t pictureHash(const QImage &image)
{
    uint64_t hash = 14695981039346656037ull;
    const int rowBytes = image.width() * image.depth() / 8;
    for (int y = 0; y < image.height(); y++) {
        const uchar *row = image.constScanLine(y);
        for (int i = 0; i < rowBytes; i++)
            hash = (hash ^ row[i]) * 1099511628211ull;
    }
    return hash;
}

// Handles events until done() or the limit; false on the limit.
template <class F> bool pumpUntil(F done, double limitSeconds)
{
    const double until = bench_now_seconds() + limitSeconds;
    while (!done()) {
        if (bench_now_seconds() > until)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!done())
            usleep(1000);
    }
    return true;
}

// ---- the children ------------------------------------------------------------

// A child's frame around its work: offscreen, the engine's log and the
// image module, its QApplication and the batch engine, and their ends; its
// rounds are the parent's. work's pages are gone before the engine goes.
int childMain(int argc, char **argv, const std::function<int()> &work)
{
    bench_preview_begin(1, argv, 1);
    QApplication app(argc, argv);
    if (photobatch_create_instance() != 0)
        return 1;
    const int status = work();
    photobatch_destroy_instance();
    sn_image_uninit();
    return status;
}

// The page on the Result tab with the pipeline and no photo, idle; the
// photo made current as the file list does it, and the time until the
// display shows the last stage with a picture. Prints "preview <ms>
// <peak KiB> <resident KiB before> <width> <height> <hash>".
int previewChild(const char *photo)
{
    int status = 1;
    {
        FMainWorkflow page;
        page.resize(1000, 700);
        page.show();
        page.findChild<QTabWidget *>(QStringLiteral("twPreview"))->setCurrentIndex(2);
        insertPipeline(page);
        preview_wait_idle(page.previewEngine(), 5000);
        QCoreApplication::processEvents();
        QWidgetPreview *display = page.findChild<QWidgetPreview *>();
        QLabel *result = page.findChild<QLabel *>(QStringLiteral("lbFinal"));

        double shown = 0;
        long peak = 0;
        QObject::connect(display, &QWidgetPreview::stageShown, [&](int index) {
            if (shown == 0 && index == operationCount() &&
                !result->pixmap(Qt::ReturnByValue).isNull()) {
                shown = bench_now_ms();
                peak = peakKib();
            }
        });
        const long before = bench_resident_kib();
        const double start = bench_now_ms();
        fileman_t *list = photobatch_get_fileman(photobatch_get_instance());
        fileman_add(list, photo, 0, 0);
        fileman_set_current(list, 0);
        page.updatePreviewFile();
        if (pumpUntil([&] { return shown != 0; }, k_childLimitSeconds)) {
            const QImage picture = result->pixmap(Qt::ReturnByValue).toImage();
            printf("preview %.3f %ld %ld %d %d %016" PRIx64 "\n", shown - start, peak, before,
                   picture.width(), picture.height(), pictureHash(picture));
            status = 0;
        }
        page.stopPreview();
    }
    return status;
}

struct BatchRun {
    std::atomic<bool> finished{false};
    std::atomic<int> failures{0};
    double written = 0; // read once finished is set
    std::string output;
};

void batchEvents(void *target, int event, intptr_t, const char *text)
{
    BatchRun *run = static_cast<BatchRun *>(target);
    if (event == PHOTOBATCH_EVENT_WRITTEN) {
        run->written = bench_now_ms();
        run->output = text ? text : "";
    } else if (event == PHOTOBATCH_EVENT_FAILED) {
        run->failures.fetch_add(1);
    } else if (event == PHOTOBATCH_EVENT_FINISHED) {
        run->finished.store(true, std::memory_order_release);
    }
}

// The same page's pipeline run by the batch engine on the photo, its
// preview stopped so that only the batch works on it. Prints "batch <ms>
// <peak KiB> <resident KiB before> <output path>".
int batchChild(const char *photo, const char *folder)
{
    int status = 1;
    {
        FMainWorkflow page;
        insertPipeline(page);
        page.stopPreview();
        photobatch_t *batch = photobatch_get_instance();
        outputconfig_t *config = photobatch_get_outputconfig(batch);
        outputconfig_lock(config);
        snprintf(config->output_folder, sizeof config->output_folder, "%s", folder);
        config->use_source_folder = 0;
        config->format = SN_IMAGE_FORMAT_JPEG;
        config->quality = 90;
        outputconfig_unlock(config);
        BatchRun run;
        photobatch_set_process_callback(batch, batchEvents, &run);
        fileman_add(photobatch_get_fileman(batch), photo, 0, 0);
        QCoreApplication::processEvents();

        const long before = bench_resident_kib();
        const double start = bench_now_ms();
        if (photobatch_start(batch) == 0 &&
            pumpUntil([&] { return run.finished.load(std::memory_order_acquire); },
                      k_childLimitSeconds) &&
            run.failures.load() == 0 && run.written > 0) {
            printf("batch %.3f %ld %ld %s\n", run.written - start, peakKib(), before,
                   run.output.c_str());
            status = 0;
        }
    }
    return status;
}

// The filters that the page builds, run one after another on the photo as
// loaded; every stage as the display would convert it. Prints "stage <k>
// <width> <height> <hash>" for stages 0 to the last.
int referenceChild(const char *photo)
{
    int status = 1;
    {
        FMainWorkflow page;
        insertPipeline(page);
        page.stopPreview();
        QList<imagefilter_t *> filters;
        page.buildFilters(QString::fromUtf8(photo), filters, 0);
        sn_image_t *image = sn_image_create_from_file(photo, -1);
        if (image && filters.count() == operationCount()) {
            status = 0;
            for (int stage = 0; stage <= filters.count() && status == 0; stage++) {
                if (stage > 0 && imagefilter_execute(filters[stage - 1], image) != 0) {
                    status = 1;
                    break;
                }
                const QImage picture = snImageToQImage(image, SnImageUse::Display);
                printf("stage %d %d %d %016" PRIx64 "\n", stage, picture.width(), picture.height(),
                       pictureHash(picture));
            }
        }
        sn_image_destroy(image);
    }
    return status;
}

// ---- the parent ----------------------------------------------------------------

struct Stage {
    int width = 0, height = 0;
    uint64_t hash = 0;
};

struct Sample {
    bool ok = false;
    double ms = 0;
    long peakKib = 0, beforeKib = 0;
    Stage picture; // what the preview showed; the batch output's size
    std::string output;
};

Sample spawnPreview(const std::string &self, const std::string &photo)
{
    Sample sample;
    const BenchChild run = bench_run_child({self, "--preview", photo}, [&sample](const char *line) {
        sample.ok = sscanf(line, "preview %lf %ld %ld %d %d %" SCNx64, &sample.ms, &sample.peakKib,
                           &sample.beforeKib, &sample.picture.width, &sample.picture.height,
                           &sample.picture.hash) == 6;
    });
    sample.ok = sample.ok && run.ok;
    return sample;
}

Sample spawnBatch(const std::string &self, const std::string &photo, const std::string &folder)
{
    Sample sample;
    const BenchChild run =
        bench_run_child({self, "--batch", photo, folder}, [&sample](const char *line) {
            char path[4096];
            if (sscanf(line, "batch %lf %ld %ld %4095[^\n]", &sample.ms, &sample.peakKib,
                       &sample.beforeKib, path) == 4) {
                sample.output = path;
                sample.ok = true;
            }
        });
    sample.ok = sample.ok && run.ok;
    // Its size from the header, and a decode of an eighth that proves it whole.
    sn_image_t *small = sample.ok
                            ? sn_jpeg_load_scaled(sample.output.c_str(), 1, 1,
                                                  &sample.picture.width, &sample.picture.height)
                            : nullptr;
    sample.ok = sample.ok && small;
    sn_image_destroy(small);
    return sample;
}

std::vector<Stage> spawnReference(const std::string &self, const std::string &photo)
{
    std::vector<Stage> stages;
    const BenchChild run =
        bench_run_child({self, "--reference", photo}, [&stages](const char *line) {
            Stage stage;
            int index;
            if (sscanf(line, "stage %d %d %d %" SCNx64, &index, &stage.width, &stage.height,
                       &stage.hash) == 4 &&
                index == (int)stages.size())
                stages.push_back(stage);
        });
    if (!run.ok || (int)stages.size() != operationCount() + 1)
        stages.clear();
    return stages;
}

// The reference stage whose picture the preview showed; -1 for none.
int stageOf(const Stage &shown, const std::vector<Stage> &stages)
{
    for (int i = (int)stages.size() - 1; i >= 0; i--)
        if (stages[i].width == shown.width && stages[i].height == shown.height &&
            stages[i].hash == shown.hash)
            return i;
    return -1;
}

double growthMib(const Sample &sample)
{
    return (double)(sample.peakKib - sample.beforeKib) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && strcmp(argv[1], "--preview") == 0)
        return childMain(1, argv, [argv] { return previewChild(argv[2]); });
    if (argc > 3 && strcmp(argv[1], "--batch") == 0)
        return childMain(1, argv, [argv] { return batchChild(argv[2], argv[3]); });
    if (argc > 2 && strcmp(argv[1], "--reference") == 0)
        return childMain(1, argv, [argv] { return referenceChild(argv[2]); });

    const int rounds = bench_preview_begin(argc, argv, 3);
    std::string data, self;
    if (!bench_child_setup("bench_preview_large", &data, &self))
        return 1;
    // Written row by row, before any child: it costs none of them memory.
    const std::string photo = data + "/photo.jpg";
    if (!bench_write_photo(photo, 45u, k_width, k_height)) {
        fprintf(stderr, "bench_preview_large: writing the photo FAILED\n");
        bench_child_cleanup("bench_preview_large", data);
        return 1;
    }
    const std::vector<Stage> stages = spawnReference(self, photo);
    if (stages.empty()) {
        fprintf(stderr, "bench_preview_large: the reference stages FAILED\n");
        bench_child_cleanup("bench_preview_large", data);
        return 1;
    }

    // The two take turns going first, so that each sees the same machine.
    std::vector<double> previewMs, batchMs;
    double previewMib = 0, batchMib = 0;
    // The stage the preview showed when it was not the last (-1: none).
    bool rightStage = true;
    int shownStage = operationCount();
    for (int round = 0; round < rounds; round++) {
        const std::string out = data + "/out" + std::to_string(round);
        mkdir(out.c_str(), 0755);
        Sample preview, batch;
        if (round % 2 == 0) {
            preview = spawnPreview(self, photo);
            batch = spawnBatch(self, photo, out);
        } else {
            batch = spawnBatch(self, photo, out);
            preview = spawnPreview(self, photo);
        }
        if (!preview.ok || !batch.ok) {
            fprintf(stderr, "bench_preview_large: round %d: the %s child FAILED\n", round,
                    preview.ok ? "batch" : "preview");
            bench_child_cleanup("bench_preview_large", data);
            return 1;
        }
        const int stage = stageOf(preview.picture, stages);
        const Stage &last = stages.back();
        if (batch.picture.width != last.width || batch.picture.height != last.height) {
            fprintf(stderr, "bench_preview_large: round %d: batch output %dx%d, not %dx%d\n", round,
                    batch.picture.width, batch.picture.height, last.width, last.height);
            bench_child_cleanup("bench_preview_large", data);
            return 1;
        }
        if (stage != operationCount() || preview.picture.width != batch.picture.width ||
            preview.picture.height != batch.picture.height) {
            rightStage = false;
            shownStage = stage;
        }
        previewMs.push_back(preview.ms);
        batchMs.push_back(batch.ms);
        previewMib = std::max(previewMib, growthMib(preview));
        batchMib = std::max(batchMib, growthMib(batch));
        if (getenv("BENCH_VERBOSE"))
            printf("  round %d: preview %.1f ms (stage %d shown), +%.1f MiB; batch %.1f ms, "
                   "+%.1f MiB\n",
                   round, preview.ms, stage, growthMib(preview), batch.ms, growthMib(batch));
        bench_child_cleanup("bench_preview_large", out);
    }
    bench_child_cleanup("bench_preview_large", data);

    const double quarterMib =
        (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGE_SIZE) / 4.0 / 1048576.0;
    const double p = bench_median(previewMs), b = bench_median(batchMs);
    const double timeRatio = p / b, memoryRatio = previewMib / quarterMib;
    const bool timeMet = timeRatio <= k_targetTime;
    const bool memoryMet = memoryRatio < k_targetMemory;

    printf("preview large: %dx%d photo-like JPEG, %d operations that keep its size, %d rounds "
           "(medians; largest peaks)\n",
           k_width, k_height, operationCount(), rounds);
    printf("  photo made current -> Result tab's picture shown:  %9.1f ms\n", p);
    printf("  batch: start -> output JPEG written:               %9.1f ms\n", b);
    if (rightStage)
        printf("  Result picture: stage %d of %d, the batch output's size and the filters' "
               "pixels\n",
               operationCount(), operationCount());
    else if (shownStage >= 0)
        printf("  Result picture: WRONG STAGE (stage %d of %d shown): MISSED\n", shownStage,
               operationCount());
    else
        printf("  Result picture: WRONG STAGE (no stage of the pipeline): MISSED\n");
    printf("  time ratio preview / batch: %.2f (target <= %.2f): %s\n", timeRatio, k_targetTime,
           timeMet ? "met" : "MISSED");
    printf("  peak resident growth over the idle page: preview %.1f MiB, batch %.1f MiB\n",
           previewMib, batchMib);
    printf("  preview peak growth / a quarter of the physical memory (%.0f MiB): %.2f (target "
           "< %.2f): %s\n",
           quarterMib, memoryRatio, k_targetMemory, memoryMet ? "met" : "MISSED");
    const bool met = rightStage && timeMet && memoryMet;
    printf("%s\n", met ? "all targets met" : "SOME TARGETS MISSED");
    return met ? 0 : 1;
}
