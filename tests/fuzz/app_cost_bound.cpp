/*
 * Cost bound of the application's own files, the readers' guard's sibling:
 * each hostile profile is loaded through Load Profile and run in the preview
 * and in a batch on one 640 x 480 photo, and each hostile skin is loaded and
 * painted, in a forked child of its own. What the child spends on Load
 * Profile, on the preview's run and on the batch (CPU time of all its
 * threads, each within 2 s), and its peak memory above what it held before
 * the load (within 512 MB) are bounded; the application's own start is not
 * counted. A value that reaches a filter unchecked, or a skin that is
 * decoded before it is bounded, shows here. Chains of rotations past the 128
 * megapixels a stage may hold are refused from their settings before any
 * stage past it is made: the batch makes none of it, and the preview, which
 * shows such a stage as the picture it was given, makes the stages within
 * the bound, letting go of those not on show where its memory budget needs
 * it, and no more.
 */
#include "appsettings.h"
#include "appstyle.h"
#include "base/sn_log.h"
#include "child_cost.h"
#include "fileman.h"
#include "fmain.h"
#include "fmainprocess.h"
#include "fmainworkflow.h"
#include "fmainoutput.h"
#include "hostile_files.h"
#include "image/sn_image.h"
#include "operation.h"
#include "msganswer.h"
#include "outputconfig.h"
#include "photobatch.h"
#include "preview.h"
#include "zv_test.h"

#include <QApplication>
#include <QFont>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

const long k_max_peak_kib = 512L * 1024 * k_memory_factor;
// A window makes many small allocations, and AddressSanitizer's checks
// about double their CPU time even with its fast stack traces (which the
// program asks for: see main); under it the CPU bound is loosened as the
// memory bound is.
const double k_max_cpu_seconds = 2.0 * (double)k_memory_factor;
// The child's own start (a window, its workers) comes before the count
// begins, and may take seconds in a sanitized build.
const double k_start_allowance_seconds = 20.0;

struct Case {
    std::string name;
    QByteArray profile; // or
    std::string skin;   // the skin file to start with
    QByteArray key;     // of the profile, held to the widget's range
    double most;
    QByteArray line; // logged by the load or the runs
    // Bounds of its own where a refusal comes only past a larger picture
    // than the others make (0: the common ones).
    double cpu_limit = 0;
    long peak_limit_kib = 0;
};

// Whether the log file holds text (its lines are written as they come).
bool logged(const std::string &file, const QByteArray &text)
{
    sn_log_close_all();
    const std::vector<uint8_t> bytes = zvtest::read_file(file);
    return QByteArray::fromRawData((const char *)bytes.data(), (int)bytes.size()).contains(text);
}

// Whether every operation that lists key holds it within most (a text's
// length, a font's size in points, or in pixels at 96 dpi), and one does.
bool keptInRange(FMain &window, const Case &c)
{
    int seen = 0;
    for (CAbstractOperation *operation : window.workflowPage()->operations()) {
        OperationParamList params;
        if (!operation->getParams(params))
            continue;
        for (const auto &pair : params) {
            if (pair.first.toUtf8() != c.key)
                continue;
            seen++;
            double value = 0;
            if (c.key == "text") {
                value = pair.second.size();
            } else if (c.key == "font") {
                QFont font;
                font.fromString(pair.second);
                value = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
            } else {
                value = fabs(pair.second.toDouble());
            }
            if (!(value <= c.most)) {
                fprintf(stderr, "app_cost_bound: %s: %s = %s, past %g\n", c.name.c_str(),
                        c.key.constData(), pair.second.left(80).toUtf8().constData(), c.most);
                return false;
            }
        }
    }
    return seen > 0;
}

// The parent's folder of every file; only the parent removes it, as the
// children leave by _exit.
const zvtest::TempDir *s_dir = nullptr;

std::string path(const std::string &name)
{
    return s_dir->file(name);
}

// A picture of width x height with every pixel different enough to
// compress poorly, as a PNG.
bool writePicture(const std::string &file, int width, int height)
{
    sn_image_t *image = sn_image_create(width, height, 1);
    if (!image || sn_image_allocate_frame(image, 0) != 0)
        return false;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image->frames[0].rows[y][x] = SN_PIXEL(255, (x * 7) & 0xFF, (y * 11) & 0xFF, x ^ y);
    const int rc = sn_image_save(image, file.c_str(), SN_IMAGE_FORMAT_PNG, nullptr);
    sn_image_destroy(image);
    return rc == 0;
}

// A compiled skin of the given files, made with Qt's rcc.
std::string makeSkin(const std::string &name, const hostile::SkinFiles &files)
{
    const std::string src = path(name);
    QByteArray qrc = "<RCC><qresource prefix=\"/\">\n";
    mkdir(src.c_str(), 0700);
    mkdir((src + "/style").c_str(), 0700);
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (!zvtest::write_file(src + "/" + it.key().toStdString(), it.value().toStdString()))
            return std::string();
        qrc += "<file>" + it.key().toUtf8() + "</file>\n";
    }
    qrc += "</qresource></RCC>\n";
    const std::string out = src + ".style";
    if (!zvtest::write_file(src + "/skin.qrc", qrc.toStdString()))
        return std::string();
    const std::string command = "cd " + zvtest::quote(src) + " && " + zvtest::quote(ZV_RCC) +
                                " --binary skin.qrc -o " + zvtest::quote(out);
    return zvtest::run(command) == 0 ? out : std::string();
}

long residentKib()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGE_SIZE) / 1024);
}

double cpuSeconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
           (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

long peakKib()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Waits, serving the event loop, until done() holds or the child's alarm
// ends it. The loop sleeps until an event or the next look comes: a loop
// that spun would count its own waiting as the case's cost.
template <class Pred> void serveUntil(Pred done)
{
    QTimer look;
    look.start(10);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The child: the window, one photo and the output set; then, counted, the
// profile through Load Profile, the preview of its last stage and a batch,
// or the skin loaded and the window painted with it. The cost goes to the
// file report.
int runCase(const Case &c, int index, const std::string &report)
{
    static char name[] = "zandrevik";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    const std::string home = path("home" + std::to_string(index));
    mkdir(home.c_str(), 0700);
    const std::string settings = home + "/Zandrevik.conf";
    if (!c.skin.empty() && !zvtest::write_file(settings, "skin_file = \"" + c.skin + "\"\r\n"))
        return 21;
    appsettings_init(settings.c_str());
    const std::string log = home + "/log.txt";
    sn_log_close_all();
    sn_log_open_target(SN_LOG_TARGET_FILE, log.c_str(), 1);
    // A box that opens unanswered is closed with Cancel, never waited on.
    MsgAnswer::clear();

    double cpu = 0, start = 0;
    long before = 0;
    if (!c.skin.empty()) {
        before = residentKib();
        start = cpuSeconds();
        loadSkin();
    }
    FMain window;
    if (!window.engineStarted())
        return 22;
    window.show();
    if (!c.skin.empty()) {
        window.grab();
        cpu = cpuSeconds() - start;
    } else {
        // The Step 3 page gives the record its first values when it is made;
        // what is written here comes after.
        FMainOutput *stepThree = window.outputPage();
        photobatch_t *batch = photobatch_get_instance();
        fileman_t *list = photobatch_get_fileman(batch);
        fileman_add(list, path("photo.png").c_str(), 0, 0);
        fileman_set_current(list, 0);
        const std::string output = home + "/out";
        mkdir(output.c_str(), 0700);
        outputconfig_t *config = photobatch_get_outputconfig(batch);
        outputconfig_lock(config);
        snprintf(config->output_folder, sizeof config->output_folder, "%s", output.c_str());
        snprintf(config->filename_template, sizeof config->filename_template, "<Filename>");
        config->use_source_folder = 0;
        config->format = SN_IMAGE_FORMAT_PNG;
        config->keep_source_format = 0;
        outputconfig_unlock(config);
        stepThree->loadConfig();
        const std::string profile = home + "/hostile.zvp";
        if (!zvtest::write_file(profile, c.profile.toStdString()))
            return 23;

        before = residentKib();
        start = cpuSeconds();
        // One preview run of the loaded pipeline: while the profile loads,
        // each operation it inserts would restart the preview, and a run
        // begun before the stages below are asked for would be made again.
        preview_t *preview = window.workflowPage()->previewEngine();
        preview_disable(preview);
        window.loadProfile(QString::fromStdString(profile));
        if (!keptInRange(window, c))
            return 25;
        // Load Profile, the preview's run and the batch's are bounded each.
        cpu = cpuSeconds() - start;
        start = cpuSeconds();
        // Every stage, as the last tab shows it, to the run's own end.
        const unsigned begun = preview->runs_begun.load();
        window.workflowPage()->updatePreviewFile();
        preview_set_stage(preview, PREVIEW_MAX_STAGE);
        preview_invalidate(preview, 0, 0);
        preview_enable(preview);
        serveUntil([&] {
            return preview->runs_begun.load() > begun && preview_wait_idle(preview, 0) == 0;
        });
        cpu = std::max(cpu, cpuSeconds() - start);
        start = cpuSeconds();
        // The end of the run is its last log line: a quick run may leave
        // idle before the page ever shows it busy.
        bool ended = false;
        QObject::connect(window.processPage(), &FMainProcess::logUpdate, &window,
                         [&](const QString &line) {
                             ended = ended || line.contains(QLatin1String(">Processing "));
                         });
        window.processPage()->findChild<QPushButton *>(QStringLiteral("btnStart"))->click();
        serveUntil([&] { return ended; });
        cpu = std::max(cpu, cpuSeconds() - start);
    }
    const long peak = peakKib() - before;
    if (!c.line.isEmpty() && !logged(log, c.line)) {
        fprintf(stderr, "app_cost_bound: %s: no log line \"%s\"\n", c.name.c_str(),
                c.line.constData());
        return 26;
    }
    FILE *f = fopen(report.c_str(), "w");
    if (!f)
        return 24;
    fprintf(f, "%f %ld\n", cpu, peak);
    fclose(f);
    window.stopWorkers();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
#ifdef ZV_ASAN
    // Slow, exact stack traces on every malloc multiply a window's cost
    // tenfold; they serve finding a leak, not a bound. The later setting of
    // a flag wins.
    if (!getenv("ZV_APP_COST_FAST_UNWIND")) {
        setenv("ZV_APP_COST_FAST_UNWIND", "1", 1);
        const char *options = getenv("ASAN_OPTIONS");
        const std::string fast = std::string(options ? options : "") + ":fast_unwind_on_malloc=1";
        setenv("ASAN_OPTIONS", fast.c_str(), 1);
        execv("/proc/self/exe", argv);
        perror("execv");
    }
#endif
    auto dir = std::make_unique<zvtest::TempDir>();
    if (dir->path().empty()) {
        fprintf(stderr, "app_cost_bound: no folder could be made\n");
        return 1;
    }
    s_dir = dir.get();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir->path().c_str(), 1);
    /* The children log nowhere: the lines are still formatted. */
    sn_log_close_all();
    sn_log_set_level(0);
    sn_log_open_target(SN_LOG_TARGET_FILE, "/dev/null", 1);
    sn_image_init();
    if (!writePicture(path("photo.png"), 640, 480) || !writePicture(path("mark.png"), 64, 48) ||
        !writePicture(path("thin.png"), 600, 100) || !writePicture(path("large.png"), 2000, 2000)) {
        fprintf(stderr, "app_cost_bound: the photo could not be made\n");
        return 1;
    }

    std::vector<Case> cases;
    for (const hostile::Case &c :
         hostile::costlyProfiles(QByteArray::fromStdString(path("mark.png"))))
        cases.push_back({c.name.toStdString(), c.bytes, std::string(), c.key, c.most, c.line});
    for (const hostile::Case &c :
         hostile::turnedProfiles(QByteArray::fromStdString(path("thin.png"))))
        cases.push_back({c.name.toStdString(), c.bytes, std::string(), c.key, c.most, c.line});
    {
        // Twelve free turns pass the 128 megapixels a stage may hold at the
        // tenth; the preview makes the nine before it, each within the
        // bound.
        QList<hostile::Operation> turns;
        for (int i = 0; i < 12; i++)
            turns << hostile::Operation{"rotate", {{"angle", "33.30"}}};
        cases.push_back({"12 rotations of 33.3 degrees", hostile::profile(turns), std::string(),
                         "angle", 360, "over its bound FAILED!"});
        // A stamp picture at the largest scale it may have, turned: refused
        // from its size before the turn, on the interface thread.
        cases.push_back(
            {"stamp of a 2000 x 2000 picture at 399 % turned 33.3 degrees",
             hostile::profile({{"stamp_image",
                                {{"imagefile", QByteArray::fromStdString(path("large.png"))},
                                 {"scale", "399"},
                                 {"rotation", "33.30"}}}}),
             std::string(), "scale", 10000, "turned picture too large FAILED!"});
    }
    for (Case &c : cases)
        if (c.name.compare(0, 16, "watermark scale ") == 0) {
            // Under 2 s here on a quiet machine, up to 4.4 s of CPU beside
            // a busy machine's memory traffic; unclamped, a scale of 10000
            // or 2^31 would cost minutes, so a wider bound still tells them
            // apart.
            c.cpu_limit = 4 * k_max_cpu_seconds;
        } else if (c.name.compare(0, 14, "127 rotations ") == 0) {
            // Loading 127 operations, whose workflow strip makes all its
            // labels again at every insert, and for quarter turns 127 turns
            // of the photo in the batch and the preview's stages: up to 2 s
            // here, 6.7 s under AddressSanitizer, and 14.8-15.6 s there beside
            // two suites and eight busy loops, where the memory traffic costs
            // more than the sampled slowdown (1.78) shows. Free turns cost 23 s
            // and 2.8 GB before their refusal was judged from the sizes.
            c.cpu_limit = 3 * k_max_cpu_seconds;
        }
    for (Case &c : cases)
        if (c.name == "127 rotations of 45 degrees" || c.name == "12 rotations of 33.3 degrees") {
            // The preview makes the turns within the growth bound: the 45
            // degree ones double the pixels each, eight of them to 83
            // megapixels; nine of the twelve at 33.3 degrees, to 113. The
            // stages kept add up to about twice the last one (under 1 GB,
            // well within the preview's budget of a quarter of the memory);
            // with a stage in the making (its copy and the turn's canvas),
            // the blocks its worker keeps for reuse (512 MiB) and the
            // display's copies of the stage shown, 4 GiB bounds them; 1.8-2.7
            // GB here, with or without AddressSanitizer. Their CPU does not follow the sampled
            // slowdown (1.3 on a quiet machine, 2.5 while the case's own
            // memory traffic slows the sampler): 6.5 and 8.7 s of it here,
            // 11-12 s under AddressSanitizer.
            c.cpu_limit = 6 * k_max_cpu_seconds;
            c.peak_limit_kib = 4L * 1024 * 1024 * k_memory_factor;
        }
    const std::string fifo = path("picture.fifo");
    if (mkfifo(fifo.c_str(), 0600) != 0) {
        perror("mkfifo");
        return 1;
    }
    const hostile::CostlySkins costly = hostile::costlySkins(QByteArray::fromStdString(fifo));
    const struct {
        const char *name;
        const hostile::SkinFiles &files;
        const char *line;
    } skins[] = {
        {"skin with a picture bomb", costly.bomb, "skin FAILED!"},
        {"skin of 100000 rules", costly.rules, "skin FAILED!"},
        {"skin naming a FIFO picture", costly.outside, "picture outside the skin FAILED!"},
        {"skin naming a FIFO through an escape", costly.escape, "skin FAILED!"},
        {"skin naming a FIFO in a widget's own sheet", costly.nested, "skin FAILED!"},
        {"skin naming a FIFO in rich text", costly.richText, "skin FAILED!"},
        {"skin with an icon lying about its size", costly.lyingIcon, "skin FAILED!"},
        {"skin with a JPEG of 2000 scans", costly.manyScans, "skin FAILED!"},
        {"skin of 5000 entries", costly.manyEntries, "skin FAILED!"},
    };
    for (const auto &skin : skins) {
        const std::string file =
            makeSkin(std::string("skin") + std::to_string(cases.size()), skin.files);
        if (file.empty()) {
            fprintf(stderr, "app_cost_bound: rcc could not make %s\n", skin.name);
            return 1;
        }
        cases.push_back({skin.name, QByteArray(), file, QByteArray(), 0, skin.line});
    }

    // Only the cases whose name holds argv[1], when given.
    if (argc > 1)
        cases.erase(std::remove_if(
                        cases.begin(), cases.end(),
                        [&](const Case &c) { return c.name.find(argv[1]) == std::string::npos; }),
                    cases.end());
    // Four children at a time, each counting only its own cost; a case with
    // bounds of its own (the heavy rotations) runs alone, as beside three
    // siblings its memory traffic meets theirs and its CPU time inflates
    // past what the slowdown shows.
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < cases.size(); i++) {
        if (cases[i].peak_limit_kib) {
            groups.push_back({i});
            continue;
        }
        if (groups.empty() || groups.back().size() == 4 || cases[groups.back()[0]].peak_limit_kib)
            groups.push_back({});
        groups.back().push_back(i);
    }
    int failures = 0;
    double worst_cpu = 0;
    long worst_peak = 0;
    std::vector<uint32_t> sample_a(k_slowdown_words), sample_b(k_slowdown_words);
    for (const std::vector<size_t> &group : groups) {
        // The load changes while the children run: a sampler measures the
        // slowdown over their whole life, and the largest factor seen (with
        // the one before they start) scales their bounds. It pauses between
        // samples so as not to be a busy loop of its own, and allocates
        // nothing, as the children are forked beside it.
        const double before = machine_slowdown();
        std::atomic<double> seen{before};
        std::atomic<bool> running{true};
        std::thread sampler([&] {
            while (running.load(std::memory_order_acquire)) {
                const double now =
                    machine_slowdown_on(sample_a.data(), sample_b.data(), k_slowdown_words);
                if (now > seen.load(std::memory_order_acquire))
                    seen.store(now, std::memory_order_release);
                for (int i = 0; i < 10 && running.load(std::memory_order_acquire); i++)
                    usleep(50 * 1000);
            }
        });
        std::vector<pid_t> children;
        for (size_t i : group) {
            const std::string report = path("report" + std::to_string(i));
            const double cpu_limit =
                before * (cases[i].cpu_limit ? cases[i].cpu_limit : k_max_cpu_seconds);
            children.push_back(
                start_child([&, i, report]() { return runCase(cases[i], (int)i, report); },
                            cpu_limit + k_start_allowance_seconds));
        }
        std::vector<ChildCost> costs;
        for (pid_t child : children)
            costs.push_back(wait_child(child));
        running.store(false, std::memory_order_release);
        sampler.join();
        const double slowdown = seen.load(std::memory_order_acquire);
        for (size_t k = 0; k < group.size(); k++) {
            const size_t i = group[k];
            const ChildCost &cost = costs[k];
            double cpu = -1;
            long peak = -1;
            FILE *f = fopen(path("report" + std::to_string(i)).c_str(), "r");
            if (f) {
                if (fscanf(f, "%lf %ld", &cpu, &peak) != 2)
                    cpu = -1;
                fclose(f);
            }
            const double cpu_limit =
                slowdown * (cases[i].cpu_limit ? cases[i].cpu_limit : k_max_cpu_seconds);
            const long peak_limit =
                cases[i].peak_limit_kib ? cases[i].peak_limit_kib : k_max_peak_kib;
            const bool ok =
                cost.ended && cost.code == 0 && cpu >= 0 && cpu <= cpu_limit && peak <= peak_limit;
            worst_cpu = std::max(worst_cpu, cpu);
            worst_peak = std::max(worst_peak, peak);
            if (!ok) {
                failures++;
                fprintf(stderr,
                        "app_cost_bound: %s: %s (exit %d, signal %d), cpu %.2f s (limit %.1f, "
                        "slowdown %.2f), peak %ld KiB (limit %ld)\n",
                        cases[i].name.c_str(), cost.ended ? "ended" : "did not end by itself",
                        cost.code, cost.signal, cpu, cpu_limit, slowdown, peak, peak_limit);
            }
        }
    }
    printf("app_cost_bound: %zu cases, worst cpu %.3f s, worst peak %ld KiB, %d over\n",
           cases.size(), worst_cpu, worst_peak, failures);
    const std::string folder = dir->path();
    s_dir = nullptr;
    dir.reset();
    if (zvtest::file_exists(folder))
        fprintf(stderr, "app_cost_bound: %s was not removed\n", folder.c_str());
    return failures ? 1 : 0;
}
