/*
 * The Step 4 page's cost: (1) 8 photo-like 12-megapixel JPEGs resized to
 * 50 % and written as JPEG quality 90, started from the page (Start clicked,
 * settings from the Step 3 page's controls, the log view and file on) against
 * the same batch on a bare engine, alternating in one run (target: page / bare
 * <= 1.05); (2) 20,000 log lines arriving during a run of tiny files, and the
 * same number thrown at the page from a thread at full speed: the longest gap
 * between two ticks of a 5 ms timer on the interface thread (target: <= 50 ms,
 * in the middle of five rounds).
 *
 * Usage: bench_bench_process [files] [rounds]   (default 8 4)
 */
#include "bench_util.h"

#include "appsettings.h"
#include "filter/imagefilter.h"
#include "fmain.h"
#include "fmainoutput.h"
#include "fmainprocess.h"
#include "image/sn_image.h"
#include "photobatch.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

const int k_width = 4000;
const int k_height = 3000;
const int k_log_lines = 20000;
const int k_stall_rounds = 5;

imagefilter_t *g_resize = nullptr;

void resize_filters(void *, const QString &, int, QList<imagefilter_t *> &filters)
{
    filters.clear();
    filters.append(g_resize);
}

struct BareRun {
    std::atomic<int> finished{0};
};

void bare_events(void *target, int event, intptr_t, const char *)
{
    if (event == PHOTOBATCH_EVENT_FINISHED)
        static_cast<BareRun *>(target)->finished.store(1, std::memory_order_release);
}

double run_bare(const std::vector<std::string> &inputs, const std::string &out)
{
    photobatch_t *batch = photobatch_create();
    if (!batch)
        return -1;
    outputconfig_t *config = photobatch_get_outputconfig(batch);
    snprintf(config->output_folder, sizeof config->output_folder, "%s", out.c_str());
    config->format = SN_IMAGE_FORMAT_JPEG;
    config->quality = 90;
    for (const std::string &in : inputs)
        fileman_add(photobatch_get_fileman(batch), in.c_str(), 0, 0);
    BareRun run;
    photobatch_set_process_callback(batch, bare_events, &run);
    photobatch_set_filter_callback(batch, resize_filters, nullptr);
    double t0 = bench_now_seconds();
    if (photobatch_start(batch) != 0) {
        photobatch_destroy(batch);
        return -1;
    }
    while (!run.finished.load(std::memory_order_acquire))
        usleep(1000);
    double seconds = bench_now_seconds() - t0;
    photobatch_destroy(batch);
    return seconds;
}

template <typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// Clicks Start on the page and lets the event loop run until the run's last
// line has reached the page. The longest gap between two ticks of a 5 ms
// timer goes to *stall_ms.
double run_page(FMain *window, double *stall_ms)
{
    FMainProcess *page = window->processPage();
    QEventLoop loop;
    QMetaObject::Connection done =
        QObject::connect(page, &FMainProcess::logUpdate, page, [&](const QString &line) {
            if (line.contains(QLatin1String("Processing completed")))
                loop.quit();
        });
    QElapsedTimer gap;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        longest = std::max(longest, (double)gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    double t0 = bench_now_seconds();
    child<QPushButton>(page, "btnStart")->click();
    gap.start();
    ticker.start();
    loop.exec();
    double seconds = bench_now_seconds() - t0;
    ticker.stop();
    QObject::disconnect(done);
    if (stall_ms)
        *stall_ms = longest;
    return seconds;
}

// Lines thrown at the page from a thread as fast as it can call, as a worker
// would with files that take no time at all.
double burst(FMain *window)
{
    FMainProcess *page = window->processPage();
    std::atomic<int> sent{0};
    int received = 0;
    QEventLoop loop;
    QMetaObject::Connection counted =
        QObject::connect(page, &FMainProcess::logUpdate, page, [&](const QString &) {
            if (++received == k_log_lines)
                loop.quit();
        });
    QElapsedTimer gap;
    double longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        longest = std::max(longest, (double)gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    gap.start();
    ticker.start();
    std::thread worker([&]() {
        char path[64];
        for (int i = 0; i < k_log_lines; i++) {
            snprintf(path, sizeof path, "/photos/burst/IMG_%05d.jpg", i);
            page->onBatchEvent(PHOTOBATCH_EVENT_FILE, (intptr_t)path, nullptr);
            sent.fetch_add(1);
        }
    });
    loop.exec();
    worker.join();
    // Let the view finish showing what is queued, still under the ticker.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(counted);
    return longest;
}

void remove_tree(const std::string &path)
{
    std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    int files = argc > 1 ? atoi(argv[1]) : 8;
    int rounds = argc > 2 ? atoi(argv[2]) : 4;
    if (files < 1 || files > 1000 || rounds < 1 || rounds > 10) {
        fprintf(stderr, "usage: %s [files 1-1000] [rounds 1-10]\n", argv[0]);
        return 2;
    }
    if (!getenv("DISPLAY") && !getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const char *tmp = getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/zv_bench_process_XXXXXX";
    std::vector<char> name(root.begin(), root.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        return 1;
    }
    root = name.data();
    std::string in = root + "/in";
    mkdir(in.c_str(), 0755);

    sn_image_init();
    QApplication app(argc, argv);
    appsettings_init((root + "/Zandrevik.conf").c_str());
    snprintf(g_appsettings.log_filename, sizeof g_appsettings.log_filename, "%s",
             (root + "/run.log").c_str());
    g_appsettings.disable_all_confirms = 1;

    std::vector<std::string> inputs;
    for (int i = 0; i < files; i++) {
        std::string path = in + "/photo_" + std::to_string(i) + ".jpg";
        if (!bench_write_photo(path, (unsigned)i, k_width, k_height)) {
            fprintf(stderr, "could not write %s\n", path.c_str());
            remove_tree(root);
            return 1;
        }
        inputs.push_back(path);
    }
    g_resize = imagefilter_create("resize");
    const char *keys[] = {"width", "height", nullptr};
    const char *values[] = {"50%", "50%", nullptr};
    if (!g_resize || imagefilter_set_settings(g_resize, keys, values) != 0) {
        fprintf(stderr, "no resize filter\n");
        return 1;
    }

    int status = 0;
    // The fastest round of each side: the machine is shared, and the least
    // disturbed round shows what each side costs.
    double page_best = 1e9, bare_best = 1e9;
    {
        FMain window;
        window.show();
        photobatch_t *batch = photobatch_get_instance();
        photobatch_set_filter_callback(batch, resize_filters, nullptr);
        for (const std::string &path : inputs)
            fileman_add(photobatch_get_fileman(batch), path.c_str(), 0, 0);
        QWidget *output = window.outputPage();
        child<QSpinBox>(output, "sbQuality")->setValue(90);
        child<QComboBox>(output, "cmbFormat")->setCurrentIndex(2);
        // One untimed run first, so that neither side pays for cold caches;
        // then the two sides take turns going first.
        mkdir((root + "/warm").c_str(), 0755);
        run_bare(inputs, root + "/warm");
        remove_tree(root + "/warm");
        for (int r = 0; r < rounds && status == 0; r++) {
            std::string page_out = root + "/page" + std::to_string(r);
            std::string bare_out = root + "/bare" + std::to_string(r);
            mkdir(page_out.c_str(), 0755);
            mkdir(bare_out.c_str(), 0755);
            child<QLineEdit>(output, "edtFolder")->setText(QString::fromStdString(page_out));
            double p = 0, b = 0;
            if (r % 2 == 0) {
                p = run_page(&window, nullptr);
                b = run_bare(inputs, bare_out);
            } else {
                b = run_bare(inputs, bare_out);
                p = run_page(&window, nullptr);
            }
            if (b < 0) {
                fprintf(stderr, "bare run failed\n");
                status = 1;
            }
            printf("round %d: page %.3f s, bare engine %.3f s\n", r + 1, p, b);
            page_best = std::min(page_best, p);
            bare_best = std::min(bare_best, b);
            remove_tree(page_out);
            remove_tree(bare_out);
        }
    }

    // 10,000 tiny files: two lines each. tmpfs when there is one, so that
    // the disk does not set the pace of the lines.
    std::string tiny_root = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : root;
    std::string tiny = tiny_root + "/zv_bench_tiny_" + std::to_string(getpid());
    mkdir(tiny.c_str(), 0755);
    std::string tiny_in = tiny + "/in", tiny_out = tiny + "/out";
    mkdir(tiny_in.c_str(), 0755);
    mkdir(tiny_out.c_str(), 0755);
    // The stalls are judged on the middle round: a virtual machine's host
    // takes the core away for 20-70 ms now and then, which says nothing of
    // the page; the longest round and the machine's own pause are printed.
    double run_stall = 0, burst_stall = 0, machine = 0;
    std::vector<double> run_stalls, burst_stalls;
    int tiny_files = k_log_lines / 2;
    {
        std::string first = tiny_in + "/t_0.jpg";
        bool ok = bench_write_photo(first, 7, 16, 12);
        std::vector<uint8_t> bytes;
        if (FILE *fp = fopen(first.c_str(), "rb")) {
            uint8_t buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, fp)) > 0)
                bytes.insert(bytes.end(), buf, buf + n);
            fclose(fp);
        }
        for (int i = 1; ok && i < tiny_files; i++) {
            std::string path = tiny_in + "/t_" + std::to_string(i) + ".jpg";
            FILE *fp = fopen(path.c_str(), "wb");
            ok = fp && fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
            if (fp)
                ok = fclose(fp) == 0 && ok;
        }
        if (!ok) {
            fprintf(stderr, "could not write the tiny files\n");
            status = 1;
        } else {
            FMain window;
            window.show();
            photobatch_t *batch = photobatch_get_instance();
            photobatch_set_filter_callback(batch, resize_filters, nullptr);
            for (int i = 0; i < tiny_files; i++)
                fileman_add(photobatch_get_fileman(batch),
                            (tiny_in + "/t_" + std::to_string(i) + ".jpg").c_str(), 0, 0);
            QWidget *output = window.outputPage();
            child<QLineEdit>(output, "edtFolder")->setText(QString::fromStdString(tiny_out));
            for (int r = 0; r < k_stall_rounds; r++) {
                double stall = 0;
                double seconds = run_page(&window, &stall);
                run_stalls.push_back(stall);
                burst_stalls.push_back(burst(&window));
                printf("run of %d tiny files (%d log lines) in %.2f s, longest stall %.1f ms; "
                       "in a burst %.1f ms\n",
                       tiny_files, k_log_lines + 2, seconds, stall, burst_stalls.back());
                machine = std::max(machine, bench_machine_pause_ms(0.5));
                child<QPushButton>(window.processPage(), "btnClear")->click();
                remove_tree(tiny_out);
                mkdir(tiny_out.c_str(), 0755);
            }
            run_stall = bench_median(run_stalls);
            burst_stall = bench_median(burst_stalls);
        }
    }
    remove_tree(tiny);
    remove_tree(root);
    imagefilter_destroy(g_resize);
    sn_image_uninit();

    if (status != 0)
        return status;
    double ratio = page_best / bare_best;
    printf("bench_process: %d JPEG files of %dx%d, resize 50%% + JPEG q90, %d rounds\n", files,
           k_width, k_height, rounds);
    printf("ratios: page/bare time %.3f of the fastest rounds (target <= 1.05); longest interface "
           "stall during the run %.1f ms, in a burst from a thread %.1f ms (middle of %d rounds; "
           "longest rounds %.1f and %.1f ms; the machine's own longest pause of a bare loop "
           "%.1f ms) (target <= 50)\n",
           ratio, run_stall, burst_stall, k_stall_rounds,
           *std::max_element(run_stalls.begin(), run_stalls.end()),
           *std::max_element(burst_stalls.begin(), burst_stalls.end()), machine);
    return ratio <= 1.05 && run_stall <= 50 && burst_stall <= 50 ? 0 : 1;
}
