// The Step 4 page in the main window: the start questions, the log lines of
// real runs (start, files, failures, pause, resume, cancel, completion), the
// buttons and the progress bar, the log view and the log file with its
// flush timing on a test clock, and the busy state.
#include "fmainprocess.h"

#include "appsettings.h"
#include "dialogs.h"
#include "fmain.h"
#include "fmainworkflow.h"
#include "image/sn_image.h"
#include "msganswer.h"
#include "pages_fixture.h"
#include "photobatch.h"
#include "base/sn_thread.h"
#include "picturefilter.h"
#include "zv_test.h"

#include <string.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{

// Fake time read by the page through testClock; tests set it by hand to step the log flush timing
// without waiting, and init puts it back to 1000 before each test.
int64_t g_now = 1000;
// Installed by init with fmainprocess_set_clock, so every time the page reads comes from g_now;
// cleanup passes nullptr to remove it again.
int64_t testClock()
{
    return g_now;
}

// Holds the first file of a run in its filter step until a command is
// posted, so that pause and cancel land between two files.
struct Gate {
    // Set true by a test before Start; gateFilters swaps it back to false on the first file it
    // sees, so only one file per arming is held and the rest pass at once.
    std::atomic<bool> armed{false};
    // The engine whose command field the gate polls; makeWindow sets it to the current instance
    // each time a window is built.
    photobatch_t *batch = nullptr;
};

// Filter callback for gated windows: it empties the filter list so the worker applies no filter,
// then holds the armed file by polling the engine's command until one is posted or twenty seconds
// pass.
void gateFilters(void *owner, const QString &path, int, QList<imagefilter_t *> &filters)
{
    // Cleared before any check, so every file, held or not, runs with no filters.
    filters.clear();
    Gate *gate = static_cast<Gate *>(owner);
    // An empty path returns before the exchange, so it does not use up the arming; the exchange
    // lets exactly one caller through.
    if (path.isEmpty() || !gate->armed.exchange(false))
        return;
    // The deadline keeps a test that never posts a command from hanging forever; its QTRY checks
    // fail instead.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // An exit is posted before the worker is asked to stop: the gate opens
    // once both have come, so that the file in hand is always given up.
    auto held = [gate]() {
        // Read with an atomic load on each poll, since the interface thread writes the command
        // while this worker thread waits.
        const int command = gate->batch->command.load();
        // Held while no command has come, or while an exit has come but the worker has not yet
        // been told to stop; a pause or cancel opens the gate at once.
        return command == 0 || (command == PHOTOBATCH_COMMAND_EXIT && !sn_thread_stop_asked());
    };
    // Polls every millisecond until the gate opens or the deadline passes.
    while (held() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Gives an empty string when the file cannot be opened, so a missing log shows up as a text
// mismatch in the comparisons; the bytes are decoded as UTF-8.
QString readAll(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Each test slot gets a fresh temporary folder, settings file, log name and window from init, and
// cleanup tears them down in the reverse order.
class FMainProcessTest : public QObject
{
    Q_OBJECT

private:
    // Holds the photos, settings file, log file and output folders of one test; reset last in
    // cleanup, after the window has written its log.
    std::unique_ptr<zvtest::TempDir> dir;
    std::unique_ptr<FMain> window;
    // Owned by the window; cleanup clears it together with the window so no test reaches a
    // destroyed page.
    FMainProcess *page = nullptr;
    // A member, so the owner pointer given to the filter callback stays valid across every window
    // a test builds.
    Gate gate;

    // Finds a widget of the page by its object name; a missing name stops the whole run with
    // qFatal rather than letting a test use a null pointer.
    template <typename T> T *child(const char *name)
    {
        T *w = page->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    photobatch_t *batch()
    {
        return photobatch_get_instance();
    }
    std::string file(const char *name)
    {
        return dir->file(name);
    }
    // Splits the view's plain text at newlines; an empty view gives an empty list rather than a
    // list with one empty string, so isEmpty checks hold.
    QStringList viewLines()
    {
        QString text = child<QTextEdit>("edtLog")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    // Writes under the config lock because the worker reads the same config; snprintf cuts a path
    // that is too long to the buffer's size. useSource 1 turns on writing beside the source file.
    void setOutputFolder(const std::string &folder, int useSource = 0)
    {
        outputconfig_t *c = photobatch_get_outputconfig(batch());
        outputconfig_lock(c);
        snprintf(c->output_folder, sizeof c->output_folder, "%s", folder.c_str());
        c->use_source_folder = useSource;
        outputconfig_unlock(c);
    }
    // Adds each name as a full path in the temporary folder to the engine's file list.
    void addFiles(const QStringList &names)
    {
        for (const QString &name : names)
            fileman_add(photobatch_get_fileman(batch()), file(qPrintable(name)).c_str(), 0, 0);
    }
    // gated: the worker takes its filters from the test's gate instead of
    // the Step 2 page.
    void makeWindow(bool gated = true)
    {
        window.reset(new FMain);
        page = window->processPage();
        gate.batch = batch();
        gate.armed = false;
        // Without the callback the worker takes the pipeline from the Step 2 page, as the ungated
        // tests need.
        if (gated)
            photobatch_set_filter_callback(batch(), gateFilters, &gate);
        window->show();
    }
    // The same button pauses a running batch and resumes a paused one, so calling this again
    // during a run posts those commands.
    void start()
    {
        child<QPushButton>("btnStart")->click();
    }
    // Runs that have ended so far, by their last line in the view.
    int runsEnded()
    {
        return viewLines().filter(QStringLiteral("Processing completed")).size();
    }
    // Empty until the settings have been saved, since init removes the file after the window is
    // built.
    QString settingsFile()
    {
        return readAll(appsettings_path());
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
    // Everything the page might write (settings and log) is pointed into the temporary folder
    // before the window is built.
    void init()
    {
        dir.reset(new zvtest::TempDir);
        QVERIFY(!dir->path().empty());
        appsettings_init(file("Zandrevik.conf").c_str());
        snprintf(g_appsettings.log_filename, sizeof g_appsettings.log_filename, "%s",
                 file("run.log").c_str());
        // The fake clock is in place before the window exists, so every timing the page takes
        // comes from g_now.
        fmainprocess_set_clock(testClock);
        g_now = 1000;
        // Forgets answers queued and messages seen by an earlier test.
        MsgAnswer::clear();
        makeWindow();
        // Removes anything saved while the window was built, so settingsFile reads only what the
        // test itself causes to be saved.
        QFile::remove(appsettings_path());
    }
    void cleanup()
    {
        // Destroying the window first ends the page and its log file while the temporary folder
        // still exists.
        window.reset();
        page = nullptr;
        Dialogs::reset();
        fmainprocess_set_clock(nullptr);
        // Fails the test if a message box came with no queued answer.
        QCOMPARE(MsgAnswer::unexpected(), 0);
        // Fails the test if an answer queued by the test was never used.
        QCOMPARE(MsgAnswer::pending(), 0);
        dir.reset();
    }

    void idleTextsAtConstruction()
    {
        QCOMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Start Process"));
        QCOMPARE(child<QPushButton>("btnCancel")->text(), QStringLiteral("Cancel Process"));
        QVERIFY(!child<QPushButton>("btnCancel")->isEnabled());
        QVERIFY(child<QTextEdit>("edtLog")->isReadOnly());
        QVERIFY(!child<QCheckBox>("chkDisableLog")->isChecked());
        // Default cap of the log view when no other limit is set.
        QCOMPARE(child<QTextEdit>("edtLog")->document()->maximumBlockCount(), 800);
        // Nothing was saved by a construction with the display on.
        QVERIFY(!QFileInfo::exists(appsettings_path()));
    }

    // A stored disabled display is saved once while the window is built; the click then saves the
    // opposite value.
    void storedDisabledDisplaySavesOnceAtConstruction()
    {
        // Reset first so the new window is built with disable_log_display already set to 1.
        window.reset();
        g_appsettings.disable_log_display = 1;
        makeWindow();
        QVERIFY(child<QCheckBox>("chkDisableLog")->isChecked());
        QVERIFY(settingsFile().contains(QStringLiteral("disable_log_display = 1")));
        child<QCheckBox>("chkDisableLog")->click();
        QCOMPARE(g_appsettings.disable_log_display, 0);
        QVERIFY(settingsFile().contains(QStringLiteral("disable_log_display = 0")));
    }

    void questionsComeInOrder()
    {
        // A missing folder and an empty list: the folder question, then the
        // list message and Step 1.
        std::string out = file("new/deep/out");
        setOutputFolder(out);
        // The test moves to the Step 4 tab so that the later jump to Step 1 (index 0) can be seen.
        window->tabWidget()->setCurrentIndex(3);
        // Answers are used in the order queued: Yes creates the folder, Ok closes the empty-list
        // message.
        MsgAnswer::next(QDialogButtonBox::Yes);
        MsgAnswer::next(QDialogButtonBox::Ok);
        start();
        QCOMPARE(MsgAnswer::seen(),
                 (QStringList{"Zandrevik|Output folder does not exist, do you want to create it?",
                              "Zandrevik|File list is empty, please select some photo files "
                              "first!"}));
        // The whole nested path is created, not only its last part.
        QVERIFY(QFileInfo(QString::fromStdString(out)).isDir());
        QCOMPARE(window->tabWidget()->currentIndex(), 0);

        // With files and no filter: the pipeline question; No ends it.
        QVERIFY(zvtest::write_small_jpeg(file("a.jpg")));
        addFiles({"a.jpg"});
        // Clears the messages seen in the first half, so only the pipeline question is compared
        // below.
        MsgAnswer::clear();
        // No ends the start: the engine stays idle and no log line is written.
        MsgAnswer::next(QDialogButtonBox::No);
        start();
        QCOMPARE(MsgAnswer::seen(),
                 QStringList{"Zandrevik|No filter selected, is this your want?"});
        QCOMPARE(photobatch_get_status(batch()), int(PHOTOBATCH_STATUS_IDLE));
        QVERIFY(viewLines().isEmpty());
    }

    // The true in MsgAnswer::next ticks the box that stops a question; a flag is cleared only when
    // the box is ticked and the answer is not No.
    void neverAgainCountsOnlyWithoutNo()
    {
        QVERIFY(zvtest::write_small_jpeg(file("a.jpg")));
        addFiles({"a.jpg"});
        std::string out = file("out");
        setOutputFolder(out);

        // Ticked and No: both flags stay and the question comes again.
        MsgAnswer::next(QDialogButtonBox::No, true);
        start();
        QCOMPARE(g_appsettings.ask_create_output_folder, 1);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(out)));
        MsgAnswer::next(QDialogButtonBox::Yes, true); // folder
        MsgAnswer::next(QDialogButtonBox::No, true);  // pipeline
        // Folder Yes with the tick clears that flag and saves it; pipeline No with the tick leaves
        // ask_empty_filterlist at 1 and ends the start.
        start();
        QCOMPARE(g_appsettings.ask_create_output_folder, 0);
        QCOMPARE(g_appsettings.ask_empty_filterlist, 1);
        QVERIFY(settingsFile().contains(QStringLiteral("ask_create_output_folder = 0")));
        QVERIFY(QFileInfo(QString::fromStdString(out)).isDir());

        // Ticked and Yes: the flag goes and the run starts.
        MsgAnswer::next(QDialogButtonBox::Yes, true);
        // The folder now exists, so only the pipeline question comes; seen now holds four answers:
        // No, Yes, No, Yes.
        start();
        QCOMPARE(g_appsettings.ask_empty_filterlist, 0);
        QVERIFY(settingsFile().contains(QStringLiteral("ask_empty_filterlist = 0")));
        // QTRY polls because the worker reports from its own thread.
        QTRY_COMPARE(runsEnded(), 1);
        QCOMPARE(MsgAnswer::seen().size(), 4);

        // Nothing asks any more.
        start();
        QTRY_COMPARE(runsEnded(), 2);
        QCOMPARE(MsgAnswer::seen().size(), 4);

        // disable_all_confirms silences every question.
        g_appsettings.ask_create_output_folder = 1;
        g_appsettings.ask_empty_filterlist = 1;
        g_appsettings.disable_all_confirms = 1;
        // out2 does not exist yet, so its creation below shows the folder was made without a
        // question.
        setOutputFolder(file("out2"));
        start();
        QTRY_COMPARE(runsEnded(), 3);
        QCOMPARE(MsgAnswer::seen().size(), 4);
        QVERIFY(QFileInfo(QString::fromStdString(file("out2"))).isDir());
    }

    // A width typed just before Start is the run's, though its deferred
    // apply had not come yet.
    void pendingEditBelongsToTheRun()
    {
        window.reset();
        makeWindow(false);
        {
            // A 200 by 150 picture with every pixel set to one value, saved as PNG.
            zvtest::ImagePtr grey(sn_image_create(200, 150, 1));
            QVERIFY(grey && sn_image_allocate_frame(grey.get(), 0) == 0);
            for (int i = 0; i < 200 * 150; i++)
                grey->frames[0].pixels[i] = SN_PIXEL(255, 128, 128, 128);
            QCOMPARE(sn_image_save(grey.get(), file("a.png").c_str(), SN_IMAGE_FORMAT_PNG, nullptr),
                     0);
        }
        addFiles({"a.png"});
        const std::string out = file("out");
        QVERIFY(QDir().mkpath(QString::fromStdString(out)));
        setOutputFolder(out);
        window->tabWidget()->setCurrentIndex(1);
        // The resize begins at 4 by 3 pixels; only the width is then typed over.
        const OperationParamList params = {{"width", "4px"}, {"height", "3px"}};
        window->workflowPage()->insertOperation("resize", 0, &params);
        QSpinBox *width = window->workflowPage()->findChild<QSpinBox *>(QStringLiteral("sbWidth"));
        QVERIFY(width);
        // The value is typed into the spin box and Start follows without waiting for anything
        // else.
        pages::typeOver(width, QStringLiteral("2"));
        QCOMPARE(width->value(), 2);
        window->tabWidget()->setCurrentIndex(3);
        start();
        QTRY_COMPARE(runsEnded(), 1);
        const QStringList written = QDir(QString::fromStdString(out)).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        zvtest::ImagePtr image(
            sn_image_create_from_file((out + "/" + written.first().toStdString()).c_str(), 0));
        QVERIFY(image);
        // A width of 2 shows the typed value reached the run; the height of 3 comes from the
        // inserted parameters.
        QCOMPARE(image->width, 2);
        QCOMPARE(image->height, 3);
    }

    // Start counts the pipeline's filters without drawing a text on the
    // interface thread (a long text took seconds there, and the window
    // froze): the worker that runs the filters draws it.
    void startDrawsNoTextOnTheInterfaceThread()
    {
        window.reset();
        makeWindow(false);
        {
            zvtest::ImagePtr grey(sn_image_create(200, 150, 1));
            QVERIFY(grey && sn_image_allocate_frame(grey.get(), 0) == 0);
            for (int i = 0; i < 200 * 150; i++)
                grey->frames[0].pixels[i] = SN_PIXEL(255, 128, 128, 128);
            QCOMPARE(sn_image_save(grey.get(), file("a.png").c_str(), SN_IMAGE_FORMAT_PNG, nullptr),
                     0);
        }
        addFiles({"a.png"});
        const std::string out = file("out");
        QVERIFY(QDir().mkpath(QString::fromStdString(out)));
        setOutputFolder(out);
        outputconfig_t *c = photobatch_get_outputconfig(batch());
        outputconfig_lock(c);
        // PNG output keeps the pixels as written, so a difference from the source comes from the
        // drawn text and not from compression.
        c->format = SN_IMAGE_FORMAT_PNG;
        c->keep_source_format = 0;
        outputconfig_unlock(c);
        window->tabWidget()->setCurrentIndex(1);
        // A text of 200 letters; the other parameters are passed as the page's own strings.
        const OperationParamList params = {{"text", QString(200, QLatin1Char('W'))},
                                           {"font", "DejaVu Sans,96,-1,5,50,0,0,0,0,0"},
                                           {"transparency", "0"},
                                           {"x_space", "0"},
                                           {"y_space", "0"}};
        window->workflowPage()->insertOperation("watermark_text", 0, &params);
        window->tabWidget()->setCurrentIndex(3);
        // Counter of texts drawn on the interface thread, read before Start so only this run's
        // drawing is compared.
        const unsigned drawnHere = picture_texts_rendered_here();
        start();
        // Drawing the long text can be slow, hence the 30 second timeout.
        QTRY_COMPARE_WITH_TIMEOUT(runsEnded(), 1, 30000);
        // An unchanged counter means Start drew nothing on this thread.
        QCOMPARE(picture_texts_rendered_here(), drawnHere);
        // The filter count comes from the pipeline when Start is pressed: one watermark here.
        QCOMPARE(viewLines().first(),
                 QStringLiteral("Start processing, files count:1, filter count1"));
        // The worker drew it: the output is not the photo as it was.
        const QStringList written = QDir(QString::fromStdString(out)).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        zvtest::ImagePtr source(sn_image_create_from_file(file("a.png").c_str(), 0));
        zvtest::ImagePtr output(
            sn_image_create_from_file((out + "/" + written.first().toStdString()).c_str(), 0));
        QVERIFY(source && output);
        QVERIFY(!zvtest::same_pixels(source.get(), output.get()));
    }

    // A stamp or watermark whose text is too large to draw, a resize at the
    // spin boxes' tops, a chain of free turns and a result too wide for the
    // output format are refusals the user sees: a red line that says why,
    // and with delete source on the source stays. The growth and the
    // format's limit are judged from the settings before any pixel is made;
    // an overlay refused fails its filter, and the photo is written without
    // it.
    void refusalsSayWhyAndKeepTheSource()
    {
        const QString growth = QStringLiteral(
            "FAILED! the picture would exceed 128 megapixels and 16 times the photo");
        const QString tooLarge = QStringLiteral("FAILED! the picture or text would be too large");
        const OperationParamList turn = {{"angle", "33.30"}};
        const struct Case {
            const char *name;
            std::vector<std::pair<const char *, OperationParamList>> operations;
            // Replaced below with each case's output folder.
            QString line; // <out> stands for the output folder
            // True only for the overlay cases: the photo is written without the failed overlay and
            // the source is reported kept.
            bool written;
            // PNG unless a case says otherwise; only the JPEG case changes it.
            int format = SN_IMAGE_FORMAT_PNG;
        } cases[] = {
            {"text watermark",
             {{"watermark_text",
               {{"text", QString(1024, QLatin1Char('W'))},
                {"font", "DejaVu Sans,12,-1,5,50,0,0,0,0,0"},
                {"rotation", "45.00"}}}},
             "Apply filter [watermark] " + tooLarge,
             true},
            {"text stamp",
             {{"stamp_text",
               {{"text", QString(64, QLatin1Char('W'))},
                {"font", "DejaVu Sans,512,-1,5,50,0,0,0,0,0"},
                {"rotation", "33.00"}}}},
             "Apply filter [stamp] " + tooLarge,
             true},
            {"resize in pixels",
             {{"resize", {{"width", "65536px"}, {"height", "65536px"}}}},
             "Apply filter [resize] " + growth,
             false},
            {"resize in percent",
             {{"resize", {{"width", "10000%"}, {"height", "10000%"}}}},
             "Apply filter [resize] " + growth,
             false},
            {"eight turns",
             {{"gray", {}},
              {"rotate", turn},
              {"rotate", turn},
              {"rotate", turn},
              {"rotate", turn},
              {"rotate", turn},
              {"rotate", turn},
              {"rotate", turn},
              {"rotate", turn}},
             "Apply filter [rotate] " + growth,
             false},
            {"past the side of a JPEG",
             {{"resize", {{"width", "65536px"}, {"height", "1px"}}}},
             "Write file FAILED! <out>/a.jpg: JPEG holds at most 65500 pixels a side",
             false,
             SN_IMAGE_FORMAT_JPEG},
        };
        for (const Case &c : cases) {
            // A new window per case, so one case's pipeline and run state do not carry into the
            // next.
            window.reset();
            makeWindow(false);
            const std::string photo = file("a.png");
            {
                zvtest::ImagePtr grey(sn_image_create(1200, 900, 1));
                QVERIFY(grey && sn_image_allocate_frame(grey.get(), 0) == 0);
                for (int i = 0; i < 1200 * 900; i++)
                    grey->frames[0].pixels[i] = SN_PIXEL(255, 128, 128, 128);
                QCOMPARE(sn_image_save(grey.get(), photo.c_str(), SN_IMAGE_FORMAT_PNG, nullptr), 0);
            }
            addFiles({"a.png"});
            // Each case writes into its own folder, named after it, so the output count below is
            // its own.
            const std::string out = file(c.name);
            QVERIFY(QDir().mkpath(QString::fromStdString(out)));
            setOutputFolder(out);
            outputconfig_t *config = photobatch_get_outputconfig(batch());
            outputconfig_lock(config);
            // Delete source is on, so the source still existing afterwards shows a refusal keeps
            // it.
            config->delete_source = 1;
            config->format = c.format;
            config->keep_source_format = 0;
            outputconfig_unlock(config);
            window->tabWidget()->setCurrentIndex(1);
            int at = 0;
            for (const auto &operation : c.operations)
                window->workflowPage()->insertOperation(operation.first, at++, &operation.second);
            window->tabWidget()->setCurrentIndex(3);
            start();
            // Refused cases may still load a large photo, hence the 60 second timeout.
            QTRY_COMPARE_WITH_TIMEOUT(runsEnded(), 1, 60000);
            const QString source = QString::fromStdString(photo);
            QString line = c.line;
            line.replace(QStringLiteral("<out>"), QString::fromStdString(out));
            // The filter count is the number of operations, for example 9 for the gray filter plus
            // eight turns.
            QStringList expected{QStringLiteral("Start processing, files count:1, filter count%1")
                                     .arg(c.operations.size()),
                                 "Start Processing file: " + source, line};
            // An overlay case adds the written line and then the kept line before the completion.
            if (c.written)
                expected << "Processsing file complete, writed to:" + QString::fromStdString(out) +
                                "/a.png"
                         << "Source kept: " + source + " (a filter failed)";
            // Every case ends with one processed file that also counts as failed.
            expected << QStringLiteral("Processing completed, file count:1, processed:1, failed:1");
            QCOMPARE(viewLines(), expected);
            QVERIFY2(QFileInfo::exists(source), c.name);
            QCOMPARE(QDir(QString::fromStdString(out)).entryList(QDir::Files).size(),
                     c.written ? 1 : 0);
        }
    }

    // An empty output folder is refused before any question, the window moves to tab 2, and the
    // engine stays idle.
    void emptyFolderIsRefusedBeforeTheStart()
    {
        QVERIFY(zvtest::write_small_jpeg(file("a.jpg")));
        addFiles({"a.jpg"});
        setOutputFolder("");
        window->tabWidget()->setCurrentIndex(3);
        // The refusal comes before any question, and nothing is created in
        // the working folder.
        const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
        MsgAnswer::next(QDialogButtonBox::Ok);
        start();
        QCOMPARE(MsgAnswer::seen(),
                 QStringList{"Zandrevik|No output folder is set, please choose one first!"});
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), before);
        QCOMPARE(window->tabWidget()->currentIndex(), 2);
        QCOMPARE(photobatch_get_status(batch()), int(PHOTOBATCH_STATUS_IDLE));
        // Lets queued events run, so a late log line would be in the view before the check.
        QTest::qWait(0);
        QVERIFY(viewLines().isEmpty());

        // With "use source folder" the empty folder is no concern.
        setOutputFolder("", 1);
        MsgAnswer::next(QDialogButtonBox::Yes); // no filter
        start();
        QTRY_COMPARE(runsEnded(), 1);
        // Four lines: run start, file start, file written, run completed.
        QCOMPARE(viewLines().size(), 4);
        // The output lands beside the source as a(1).jpg rather than over a.jpg.
        QVERIFY(QFileInfo::exists(QString::fromStdString(file("a(1).jpg"))));
    }

    // Four files, the last not a picture; the gate holds a.jpg so the pause lands after the first
    // file.
    void runWithPauseResumeAndFailures()
    {
        // The third name holds '<', '&' and '>', which the view must show as text and the log must
        // keep as they are.
        for (const char *name : {"a.jpg", "b.jpg", "c<&>.jpg"})
            QVERIFY(zvtest::write_small_jpeg(file(name)));
        QVERIFY(zvtest::write_file(file("z_bad.jpg"), std::string("not a picture")));
        addFiles({"a.jpg", "b.jpg", "c<&>.jpg", "z_bad.jpg"});
        std::string out = file("out");
        QDir().mkpath(QString::fromStdString(out));
        setOutputFolder(out);
        // Records each busyChanged value the window emits.
        QSignalSpy busy(window.get(), &FMain::busyChanged);
        QProgressBar *bar = child<QProgressBar>("progressBar");

        gate.armed = true;
        MsgAnswer::next(QDialogButtonBox::Yes);
        start();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Pause Process"));
        QVERIFY(child<QPushButton>("btnCancel")->isEnabled());
        // The bar's maximum is the number of files in the list.
        QCOMPARE(bar->maximum(), 4);
        QTRY_COMPARE(busy.size(), 1);
        QCOMPARE(busy.at(0).at(0).toBool(), true);
        QVERIFY(window->isBusy());

        // The pause is the command that opens the gate, so a.jpg finishes and the pause line
        // follows it.
        start(); // pause
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Resume Process"));
        QVERIFY(child<QPushButton>("btnCancel")->isEnabled());
        // Four lines: run start, a.jpg start, a.jpg written, pause.
        QTRY_COMPARE(viewLines().size(), 4);
        QTRY_COMPARE(bar->value(), 1);

        // The gate is no longer armed, so the rest of the batch runs without holding.
        start(); // resume
        QTRY_COMPARE(busy.size(), 2);
        // The second emission is false, once the run has ended.
        QCOMPARE(busy.at(1).at(0).toBool(), false);
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Start Process"));
        QVERIFY(!child<QPushButton>("btnCancel")->isEnabled());
        // The bar shows the position of the last file written. The buttons
        // follow the engine's state when their report is taken, which can be
        // before the last progress report has come.
        QTRY_COMPARE(bar->value(), 3);

        QString a = QString::fromStdString(file("a.jpg"));
        QString b = QString::fromStdString(file("b.jpg"));
        QString c = QString::fromStdString(file("c<&>.jpg"));
        QString bad = QString::fromStdString(file("z_bad.jpg"));
        QString o = QString::fromStdString(out);
        QStringList expected{
            "Start processing, files count:4, filter count0",
            "Start Processing file: " + a,
            "Processsing file complete, writed to:" + o + "/a.jpg",
            "Pause processing, file count:4, processed:1",
            "Resume processing, files count:4, filter count0",
            "Start Processing file: " + b,
            "Processsing file complete, writed to:" + o + "/b.jpg",
            "Start Processing file: " + c,
            "Processsing file complete, writed to:" + o + "/c<&>.jpg",
            "Start Processing file: " + bad,
            "Read file FAILED! " + bad,
            "Processing completed, file count:4, processed:4, failed:1",
        };
        QTRY_COMPARE(viewLines(), expected);

        // Failures in red, the other lines in the view's own colour; the
        // blue status lines.
        QTextDocument *doc = child<QTextEdit>("edtLog")->document();
        // Colour of a line: the foreground of the first fragment of that block.
        auto colour = [&](int line) {
            QTextBlock block = doc->findBlockByNumber(line);
            QTextBlock::iterator it = block.begin();
            return it.fragment().charFormat().foreground().color();
        };
        QCOMPARE(colour(10), QColor(Qt::red));
        QCOMPARE(colour(0), QColor(Qt::blue));
        QCOMPARE(colour(11), QColor(Qt::blue));
        QVERIFY(colour(9) != QColor(Qt::red) && colour(9) != QColor(Qt::blue));

        // The log file holds the same texts, a path's '>' and '&' untouched.
        window.reset();
        // Every line ends with CR LF, the last one too.
        QCOMPARE(readAll(file("run.log")), expected.join("\r\n") + "\r\n");
    }

    // Gated on a.jpg, then paused and canceled; the output folder is the temporary folder itself.
    void pauseThenCancel()
    {
        for (const char *name : {"a.jpg", "b.jpg"})
            QVERIFY(zvtest::write_small_jpeg(file(name)));
        addFiles({"a.jpg", "b.jpg"});
        setOutputFolder(dir->path());
        gate.armed = true;
        MsgAnswer::next(QDialogButtonBox::Yes);
        start();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Pause Process"));
        start();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Resume Process"));
        child<QPushButton>("btnCancel")->click();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Start Process"));
        QVERIFY(!child<QPushButton>("btnCancel")->isEnabled());
        // Five lines: run start, a.jpg start, a.jpg written, pause, cancel.
        QTRY_COMPARE(viewLines().size(), 5);
        QCOMPARE(viewLines().last(),
                 QStringLiteral("Processing canceled, file count:2, processed:1"));
        QVERIFY(!window->isBusy());
    }

    // Calls the page's report handler directly on the interface thread, with argument either a
    // path pointer cast to intptr_t (events 4 and 5) or a code (events 1, 3, 6 and 7).
    void everyReportMakesItsLine()
    {
        // The worker's reports, straight into the page: view line (rich
        // text, shown) and log file text.
        struct Case {
            int event;
            intptr_t argument;
            const char *text;
            const char *shown;
            // Every case here has a logged text, so the file holds each line.
            const char *logged; // null: nothing written
        } cases[] = {
            {1, 0, nullptr, "Start processing, files count:0, filter count0",
             "Start processing, files count:0, filter count0"},
            {1, 1, nullptr, "Resume processing, files count:0, filter count0",
             "Resume processing, files count:0, filter count0"},
            {2, 0, nullptr, "Pause processing, file count:0, processed:0",
             "Pause processing, file count:0, processed:0"},
            {3, 1, nullptr, "Processing completed, file count:0, processed:0",
             "Processing completed, file count:0, processed:0"},
            {3, 0, nullptr, "Processing canceled, file count:0, processed:0",
             "Processing canceled, file count:0, processed:0"},
            {4, (intptr_t) "/in/x>y&<b>.jpg", nullptr, "Start Processing file: /in/x>y&<b>.jpg",
             "Start Processing file: /in/x>y&<b>.jpg"},
            {5, (intptr_t) "/in/a.jpg", "/out/a</font>.jpg",
             "Processsing file complete, writed to:/out/a</font>.jpg",
             "Processsing file complete, writed to:/out/a</font>.jpg"},
            {6, 1, "/in/a>b.jpg", "Read file FAILED! /in/a>b.jpg", "Read file FAILED! /in/a>b.jpg"},
            {6, 1, nullptr, "Read file FAILED!", "Read file FAILED!"},
            {6, 2, "/out/\"q\".png", "Write file FAILED! /out/\"q\".png",
             "Write file FAILED! /out/\"q\".png"},
            {6, PHOTOBATCH_FAILED_WRITE_SIZE(SN_IMAGE_FORMAT_JPEG), "/out/a.jpg",
             "Write file FAILED! /out/a.jpg: JPEG holds at most 65500 pixels a side",
             "Write file FAILED! /out/a.jpg: JPEG holds at most 65500 pixels a side"},
            {6, PHOTOBATCH_FAILED_WRITE_SIZE(SN_IMAGE_FORMAT_GIF), "/out/a&b.gif",
             "Write file FAILED! /out/a&b.gif: GIF holds at most 65535 pixels a side",
             "Write file FAILED! /out/a&b.gif: GIF holds at most 65535 pixels a side"},
            {6, PHOTOBATCH_FAILED_WRITE_SIZE(SN_IMAGE_FORMAT_PNG), "/out/a.png",
             "Write file FAILED! /out/a.png: PNG holds at most 1000000 pixels a side",
             "Write file FAILED! /out/a.png: PNG holds at most 1000000 pixels a side"},
            {6, 3, "resize", "Apply filter [resize] FAILED!", "Apply filter [resize] FAILED!"},
            {6, 4, "rotate",
             "Apply filter [rotate] FAILED! the picture would exceed 128 megapixels and 16 times "
             "the photo",
             "Apply filter [rotate] FAILED! the picture would exceed 128 megapixels and 16 times "
             "the photo"},
            {6, 5, "watermark",
             "Apply filter [watermark] FAILED! the picture or text would be too large",
             "Apply filter [watermark] FAILED! the picture or text would be too large"},
            {7, PHOTOBATCH_KEPT_FILTER_FAILED, "/in/<a>.jpg",
             "Source kept: /in/<a>.jpg (a filter failed)",
             "Source kept: /in/<a>.jpg (a filter failed)"},
            {7, PHOTOBATCH_KEPT_NOT_SYNCED, "/in/a.jpg",
             "Source kept: /in/a.jpg (the output folder could not be synced)",
             "Source kept: /in/a.jpg (the output folder could not be synced)"},
            {7, PHOTOBATCH_KEPT_CHANGED, "/in/a.jpg",
             "Source kept: /in/a.jpg (changed since it was loaded)",
             "Source kept: /in/a.jpg (changed since it was loaded)"},
            {7, PHOTOBATCH_KEPT_NOT_DELETED, "/in/a.jpg",
             "Source kept: /in/a.jpg (it could not be deleted)",
             "Source kept: /in/a.jpg (it could not be deleted)"},
        };
        // logUpdate carries the rich text of each line; progressChanged is counted across all
        // cases.
        QSignalSpy logged(page, &FMainProcess::logUpdate);
        QSignalSpy progress(page, &FMainProcess::progressChanged);
        QStringList shown, written;
        for (const Case &c : cases) {
            // The path pointers are string literals, so they stay valid for as long as the page
            // may read them.
            page->onBatchEvent(c.event, c.argument, c.text);
            shown << QString::fromUtf8(c.shown);
            if (c.logged)
                written << QString::fromUtf8(c.logged);
        }
        // One logUpdate per report, nothing more.
        QCOMPARE(logged.size(), int(sizeof cases / sizeof cases[0]));
        // One emission in all; the single event 5 report is the only file written among these
        // cases.
        QCOMPARE(progress.size(), 1);
        // Status lines are wrapped in a blue font tag.
        QCOMPARE(logged.at(0).at(0).toString(),
                 QStringLiteral(
                     "<font color=blue>Start processing, files count:0, filter count0</font>"));
        // Failures are wrapped in red, and the path's '>' is escaped as &gt; in the rich text.
        QCOMPARE(logged.at(7).at(0).toString(),
                 QStringLiteral("<font color=red>Read file FAILED! /in/a&gt;b.jpg</font>"));
        QTRY_COMPARE(viewLines(), shown);
        // Event 9 matches no report, so the logUpdate count below stays the same.
        page->onBatchEvent(9, 0, "unknown");                        // no line for an unknown event
        page->onBatchEvent(PHOTOBATCH_EVENT_KEPT, 99, "/in/a.jpg"); // nor for an unknown reason
        QCOMPARE(logged.size(), int(sizeof cases / sizeof cases[0]));

        // A wrapper around nothing writes nothing.
        emit page->logUpdate(QStringLiteral("<font color=blue></font>"));
        window.reset();
        QCOMPARE(readAll(file("run.log")), written.join("\r\n") + "\r\n");
    }

    // Runs a.jpg and b.jpg with delete source on, a.jpg replaced after its
    // load, to the end of the run.
    void runReplacingTheFirstSource()
    {
        for (const char *name : {"a.jpg", "b.jpg"})
            QVERIFY(zvtest::write_small_jpeg(file(name)));
        addFiles({"a.jpg", "b.jpg"});
        std::string out = file("out");
        QDir().mkpath(QString::fromStdString(out));
        setOutputFolder(out);
        outputconfig_t *c = photobatch_get_outputconfig(batch());
        outputconfig_lock(c);
        c->delete_source = 1;
        outputconfig_unlock(c);
        // Static because a lambda that converts to a plain function pointer cannot capture; the
        // callback reaches the path through this variable.
        static std::string replaced;
        replaced = file("a.jpg");
        photobatch_set_filter_callback(
            batch(),
            [](void *, const QString &path, int, QList<imagefilter_t *> &filters) {
                filters.clear();
                if (path.toStdString() != replaced)
                    return;
                // The new picture is written beside the original and renamed over it, so a.jpg is
                // replaced in one step.
                std::string next = replaced + ".next";
                if (zvtest::write_small_jpeg(next))
                    rename(next.c_str(), replaced.c_str());
            },
            &gate);

        MsgAnswer::next(QDialogButtonBox::Yes);
        start();
        // Ungated run of two files, with a 20 second timeout.
        QTRY_COMPARE_WITH_TIMEOUT(runsEnded(), 1, 20000);
    }

    // The completion line has no failed count, so a kept source is not a failure, while its line
    // is still red.
    void aKeptSourceShowsARedLineAndDoesNotCountAsFailed()
    {
        // With delete source on, a photo replaced after its load is kept:
        // its output is written, and the line says why the source stayed.
        runReplacingTheFirstSource();
        QString a = QString::fromStdString(file("a.jpg"));
        QString b = QString::fromStdString(file("b.jpg"));
        QString o = QString::fromStdString(file("out"));
        QStringList expected{
            "Start processing, files count:2, filter count0",
            "Start Processing file: " + a,
            "Processsing file complete, writed to:" + o + "/a.jpg",
            "Source kept: " + a + " (changed since it was loaded)",
            "Start Processing file: " + b,
            "Processsing file complete, writed to:" + o + "/b.jpg",
            "Processing completed, file count:2, processed:2",
        };
        QTRY_COMPARE(viewLines(), expected);
        QTextBlock kept = child<QTextEdit>("edtLog")->document()->findBlockByNumber(3);
        QCOMPARE(kept.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
        // a.jpg stays because it changed after its load; b.jpg is deleted after its output was
        // written.
        QVERIFY(QFileInfo::exists(a));
        QVERIFY(!QFileInfo::exists(b));
    }

    // Skipped when no compiled German translation lies beside the test program.
    void aKeptSourceSaysWhyInTheReadersLanguage()
    {
        QTranslator german;
        QString qm = QCoreApplication::applicationDirPath() + "/../app/language/de_DE.qm";
        if (!german.load(qm))
            QSKIP("no compiled German translation");
        QCoreApplication::installTranslator(&german);
        // Removes the translator on every exit from the test, including the early return a failing
        // QTRY makes, so later tests see English again.
        struct Uninstall {
            QTranslator *translator;
            ~Uninstall()
            {
                QCoreApplication::removeTranslator(translator);
            }
        } uninstall{&german};

        runReplacingTheFirstSource();
        QString a = QString::fromStdString(file("a.jpg"));
        QTRY_VERIFY(viewLines().contains(
            QStringLiteral("Quelle behalten: %1 (seit dem Laden ver\u00e4ndert)").arg(a)));

        const struct {
            int reason;
            const char *shown;
        } reasons[] = {
            {PHOTOBATCH_KEPT_FILTER_FAILED, "ein Filter ist fehlgeschlagen"},
            {PHOTOBATCH_KEPT_NOT_SYNCED, "der Ausgabeordner konnte nicht synchronisiert werden"},
            {PHOTOBATCH_KEPT_CHANGED, "seit dem Laden ver\u00e4ndert"},
            {PHOTOBATCH_KEPT_NOT_DELETED, "sie konnte nicht gel\u00f6scht werden"},
        };
        // Each kept reason is sent straight to the page and must be the last line in the view.
        for (const auto &r : reasons) {
            page->onBatchEvent(PHOTOBATCH_EVENT_KEPT, r.reason, "/in/a.jpg");
            QTRY_COMPARE(
                viewLines().last(),
                QStringLiteral("Quelle behalten: /in/a.jpg (%1)").arg(QString::fromUtf8(r.shown)));
        }
    }

    // Each round: a.jpg fails to read (1), b.jpg fails three steps but counts once (2), a read
    // failure with no path counts on its own (3); the resume keeps the count and the completion
    // shows failed:3.
    void completionCountsTheFilesThatFailed()
    {
        // A file counts once however many of its steps failed; a read with
        // no path is a file of its own; a new run counts afresh.
        const struct {
            int event;
            intptr_t argument;
            const char *text;
        } run[] = {
            {1, 0, nullptr},
            {4, (intptr_t) "/in/a.jpg", nullptr},
            {6, 1, "/in/a.jpg"},
            {4, (intptr_t) "/in/b.jpg", nullptr},
            {6, 3, "stamp"},
            {6, 3, "resize"},
            {6, 2, "/out/b.jpg"},
            {4, (intptr_t) "/in/c.jpg", nullptr},
            {5, (intptr_t) "/in/c.jpg", "/out/c.jpg"},
            {6, 1, nullptr},
            {1, 1, nullptr},
            {3, 1, nullptr},
        };
        QSignalSpy logged(page, &FMainProcess::logUpdate);
        // Twice: the second round opens with a start report, which resets the count, so it shows
        // failed:3 again rather than 6.
        for (int round = 0; round < 2; round++)
            for (const auto &e : run)
                page->onBatchEvent(e.event, e.argument, e.text);
        // A start followed by a cancel: the canceled line has no failed count.
        page->onBatchEvent(1, 0, nullptr);
        page->onBatchEvent(3, 0, nullptr);
        QStringList ends;
        for (const QList<QVariant> &line : logged)
            if (line.at(0).toString().contains(QStringLiteral("Processing c")))
                ends << line.at(0).toString();
        // The file count is 0 because the engine's list is empty when these direct reports arrive.
        QCOMPARE(ends, (QStringList{
                           "<font color=blue>Processing completed, file count:0, processed:0, "
                           "failed:3</font>",
                           "<font color=blue>Processing completed, file count:0, processed:0, "
                           "failed:3</font>",
                           "<font color=blue>Processing canceled, file count:0, processed:0</font>",
                       }));
    }

    // The log is written when the timer fires and three clock units have passed since the oldest
    // unflushed line.
    void logFileIsFlushedByTheTimer()
    {
        QString log = QString::fromStdString(file("run.log"));
        g_now = 5000;
        // One line written at time 5000.
        page->onBatchEvent(4, (intptr_t) "/in/one.jpg", nullptr);
        struct Tick {
            int64_t now;
            bool flushed;
        } ticks[] = {{5001, false}, {5002, false}, {5003, true}};
        for (const Tick &t : ticks) {
            g_now = t.now;
            // Calls the slot by name, directly, since the page lives on this thread.
            QMetaObject::invokeMethod(page, "onTimer");
            QCOMPARE(QFileInfo(log).size() > 0, t.flushed);
        }
        // The clock runs from the oldest unflushed write, not the newest.
        g_now = 6000;
        // A second line at 6000 starts the wait; a third at 6002 does not restart it.
        page->onBatchEvent(4, (intptr_t) "/in/two.jpg", nullptr);
        g_now = 6002;
        page->onBatchEvent(4, (intptr_t) "/in/three.jpg", nullptr);
        qint64 before = QFileInfo(log).size();
        // At 6002 only two units have passed since 6000, so nothing is written.
        QMetaObject::invokeMethod(page, "onTimer");
        QCOMPARE(QFileInfo(log).size(), before);
        g_now = 6003;
        // At 6003 both waiting lines are written together.
        QMetaObject::invokeMethod(page, "onTimer");
        QCOMPARE(readAll(file("run.log")),
                 QStringLiteral("Start Processing file: /in/one.jpg\r\n"
                                "Start Processing file: /in/two.jpg\r\n"
                                "Start Processing file: /in/three.jpg\r\n"));
        // The timer that does it runs every second.
        QTimer *timer = page->findChild<QTimer *>(QStringLiteral("flushTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 1000);
    }

    // The view keeps only the newest max_log_lines lines, while the log file keeps them all.
    void viewKeepsItsLineLimit()
    {
        g_appsettings.max_log_lines = 100;
        // openLogFile is called after the setting changes, and the view's limit follows it.
        QVERIFY(page->openLogFile());
        for (int i = 0; i < 300; i++)
            page->onBatchEvent(4, (intptr_t)qPrintable(QStringLiteral("/in/%1.jpg").arg(i)),
                               nullptr);
        QTRY_COMPARE(viewLines().size(), 100);
        // Of 300 lines the last 100 remain: 200 to 299.
        QCOMPARE(viewLines().first(), QStringLiteral("Start Processing file: /in/200.jpg"));
        QCOMPARE(viewLines().last(), QStringLiteral("Start Processing file: /in/299.jpg"));
        // 0 means no limit.
        g_appsettings.max_log_lines = 0;
        // With 0 the view grows without bound: 100 kept plus 150 new gives 250.
        QVERIFY(page->openLogFile());
        for (int i = 300; i < 450; i++)
            page->onBatchEvent(4, (intptr_t) "/in/more.jpg", nullptr);
        QTRY_COMPARE(viewLines().size(), 250);
        window.reset();
        // The file was never limited: 300 plus 150 lines.
        QCOMPARE(readAll(file("run.log")).count(QStringLiteral("\r\n")), 450);
    }

    // Hiding the view stops new lines from showing, but the log file still receives them.
    void disabledDisplayStillWritesTheFile()
    {
        child<QCheckBox>("chkDisableLog")->click();
        QCOMPARE(g_appsettings.disable_log_display, 1);
        QVERIFY(settingsFile().contains(QStringLiteral("disable_log_display = 1")));
        page->onBatchEvent(4, (intptr_t) "/in/hidden.jpg", nullptr);
        // Lets queued events run, so a hidden line would have reached the view by the check.
        QTest::qWait(0);
        QVERIFY(viewLines().isEmpty());
        child<QCheckBox>("chkDisableLog")->click();
        page->onBatchEvent(4, (intptr_t) "/in/shown.jpg", nullptr);
        QTRY_COMPARE(viewLines(), QStringList{"Start Processing file: /in/shown.jpg"});
        window.reset();
        QCOMPARE(readAll(file("run.log")),
                 QStringLiteral("Start Processing file: /in/hidden.jpg\r\n"
                                "Start Processing file: /in/shown.jpg\r\n"));
    }

    // With no selection Copy takes the whole view, lines joined by a newline without a trailing
    // one, and leaves no selection.
    void copyAndClear()
    {
        for (const char *p : {"/in/1.jpg", "/in/2.jpg"})
            page->onBatchEvent(4, (intptr_t)p, nullptr);
        QTextEdit *view = child<QTextEdit>("edtLog");
        QApplication::clipboard()->clear();
        child<QPushButton>("btnCopy")->click();
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Start Processing file: /in/1.jpg\n"
                                "Start Processing file: /in/2.jpg"));
        QVERIFY(!view->textCursor().hasSelection());

        QTextCursor cursor(view->document());
        // "Start " is six characters and "Processing" ten, so positions 6 to 16 select exactly
        // that word.
        cursor.setPosition(6);
        cursor.setPosition(16, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        child<QPushButton>("btnCopy")->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Processing"));

        // Clear empties the view only; the file still holds both lines.
        child<QPushButton>("btnClear")->click();
        QVERIFY(viewLines().isEmpty());
        window.reset();
        QCOMPARE(readAll(file("run.log")).count(QStringLiteral("\r\n")), 2);
    }

    // The folder hook records each URL instead of opening it; the folder name holds a space, '#'
    // and '?'.
    void openOutputFolder()
    {
        QList<QUrl> opened;
        Dialogs::hooks().openUrl = [&](const QUrl &url) {
            opened << url;
            return true;
        };
        const char *folder = "/data/out #1/?x";
        // Use source folder is on, yet the button still opens the configured output folder.
        setOutputFolder(folder, 1);
        child<QPushButton>("btnOpenOutputFolder")->click();
        QCOMPARE(opened.size(), 1);
        // fromLocalFile escapes '#' and '?', so they stay part of the path and toLocalFile gives
        // back the same text.
        QCOMPARE(opened.at(0), QUrl::fromLocalFile(QString::fromUtf8(folder)));
        QCOMPARE(opened.at(0).toLocalFile(), QString::fromUtf8(folder));
        QVERIFY(MsgAnswer::seen().isEmpty());
        // Nothing on the desktop opens folders: a message says so.
        Dialogs::hooks().openUrl = [](const QUrl &) { return false; };
        MsgAnswer::next(QDialogButtonBox::Ok);
        child<QPushButton>("btnOpenOutputFolder")->click();
        QCOMPARE(MsgAnswer::seen(),
                 QStringList{QStringLiteral("Zandrevik|The output folder could not be opened:\n") +
                             QString::fromUtf8(folder)});
    }

    // Each path that is not a regular file in an existing folder makes openLogFile return false
    // and show one message.
    void logFileThatCannotOpen()
    {
        // No regular file: a FIFO would block the open, a device or a
        // folder is no log.
        const std::string fifo = file("log.fifo");
        // A FIFO with owner read and write permission only.
        QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
        for (const std::string &path :
             {file("missing/dir/run.log"), fifo, std::string("/dev/null"), file("")}) {
            snprintf(g_appsettings.log_filename, sizeof g_appsettings.log_filename, "%s",
                     path.c_str());
            // Each path gets its own Ok and its own list of seen messages.
            MsgAnswer::clear();
            MsgAnswer::next(QDialogButtonBox::Ok);
            QVERIFY2(!page->openLogFile(), path.c_str());
            QCOMPARE(MsgAnswer::seen(), QStringList{"Zandrevik|Open Log File FAILED!"});
        }
        // The lines still reach the view.
        page->onBatchEvent(4, (intptr_t) "/in/1.jpg", nullptr);
        QTRY_COMPARE(viewLines().size(), 1);
        // No name: no file, no message.
        g_appsettings.log_filename[0] = '\0';
        QVERIFY(page->openLogFile());
    }

    // Ungated: the gray and negative filters of Step 2 run, and with filters present no question
    // comes.
    void filtersComeFromTheStep2Page()
    {
        window.reset();
        makeWindow(false);
        QVERIFY(zvtest::write_small_jpeg(file("a.jpg")));
        addFiles({"a.jpg"});
        setOutputFolder(dir->path());
        window->workflowPage()->insertOperation("gray", 0, nullptr);
        window->workflowPage()->insertOperation("negative", 1, nullptr);
        start(); // no question: there are filters
        QTRY_COMPARE(runsEnded(), 1);
        QCOMPARE(viewLines().first(),
                 QStringLiteral("Start processing, files count:1, filter count2"));
        QCOMPARE(MsgAnswer::seen(), QStringList());
        // Written beside the source as a(1).jpg, since the output folder is the source's own.
        QVERIFY(QFileInfo::exists(QString::fromStdString(file("a(1).jpg"))));
    }

    // The German translator is installed while a run is going, so the texts must follow the
    // running state rather than the form's idle texts.
    void translatedTextsFollowTheState()
    {
        QTranslator german;
        QString qm = QCoreApplication::applicationDirPath() + "/../app/language/de_DE.qm";
        if (!german.load(qm))
            QSKIP("no compiled German translation");
        QVERIFY(zvtest::write_small_jpeg(file("a.jpg")));
        addFiles({"a.jpg"});
        setOutputFolder(dir->path());
        gate.armed = true;
        MsgAnswer::next(QDialogButtonBox::Yes);
        start();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Pause Process"));
        QCoreApplication::installTranslator(&german);
        // Delivers the language change to the widgets before the texts are read.
        QCoreApplication::processEvents();
        // The form's idle text must not replace the running one.
        QCOMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Verarbeitung anhalten"));
        QCOMPARE(child<QPushButton>("btnCopy")->text(), QStringLiteral("Kopieren"));
        // Canceling ends the gated run, and the start text comes back translated.
        child<QPushButton>("btnCancel")->click();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(),
                     QStringLiteral("Verarbeitung starten"));
        // The reason a picture grew too large is said in the reader's words.
        page->onBatchEvent(PHOTOBATCH_EVENT_FAILED, PHOTOBATCH_FAILED_GROWTH, "resize");
        QTRY_COMPARE(viewLines().last(),
                     QStringLiteral("Apply filter [resize] FAILED! das Bild w\u00fcrde 128 "
                                    "Megapixel und das 16-Fache des Fotos \u00fcberschreiten"));
        page->onBatchEvent(PHOTOBATCH_EVENT_FAILED, PHOTOBATCH_FAILED_TOO_LARGE, "stamp");
        QTRY_COMPARE(viewLines().last(),
                     QStringLiteral("Apply filter [stamp] FAILED! das Bild oder der Text w\u00e4re "
                                    "zu gro\u00df"));
        // So is the limit of the output format; the line's head stays English.
        page->onBatchEvent(PHOTOBATCH_EVENT_FAILED,
                           PHOTOBATCH_FAILED_WRITE_SIZE(SN_IMAGE_FORMAT_JPEG), "/out/a.jpg");
        QTRY_COMPARE(
            viewLines().last(),
            QStringLiteral("Write file FAILED! /out/a.jpg: JPEG fasst h\u00f6chstens 65500 "
                           "Pixel je Seite"));
        QCoreApplication::removeTranslator(&german);
    }

    // The engine is stopped in the middle of a gated run; the gate opens on the exit command and
    // the file in hand is given up.
    void shutdownDuringARun()
    {
        for (const char *name : {"a.jpg", "b.jpg"})
            QVERIFY(zvtest::write_small_jpeg(file(name)));
        addFiles({"a.jpg", "b.jpg"});
        setOutputFolder(dir->path());
        gate.armed = true;
        MsgAnswer::next(QDialogButtonBox::Yes);
        start();
        QTRY_COMPARE(child<QPushButton>("btnStart")->text(), QStringLiteral("Pause Process"));
        // The engine goes first, as at shutdown; its last report reaches
        // the page, and what is still queued finds no engine to read.
        window->stopWorkers();
        QVERIFY(!photobatch_get_instance());
        // Runs the reports still queued, which must cope with the engine being gone.
        QTest::qWait(0);
        window.reset();
        // The file in hand was given up: nothing of it written or reported.
        QString log = readAll(file("run.log"));
        // Neither file was processed, so the cancel shows processed:0.
        QVERIFY2(log.endsWith(QStringLiteral("Processing canceled, file count:2, processed:0\r\n")),
                 qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("complete")), qPrintable(log));
        // Lists the source, any copy of it, and hidden working files with the .zandrevik- prefix.
        const QStringList left =
            QDir(QString::fromStdString(dir->path()))
                .entryList({QStringLiteral("a*"), QStringLiteral(".zandrevik-*")},
                           QDir::Files | QDir::Hidden);
        // Only the source is left: no output copy and no working file.
        QCOMPARE(left, QStringList{QStringLiteral("a.jpg")});
    }
};

// Builds the application object and runs every private slot as a test; the moc include supplies
// the code for the Q_OBJECT class in this file.
QTEST_MAIN(FMainProcessTest)
#include "fmainprocess_test.moc"
