// QWidgetPreview: the stage copy under the preview mutex (a large one off
// the interface thread), and the square size hint that gives way to the
// settings beside it.
#include "qwidgetpreview.h"

#include "base/sn_log.h"
#include "preview.h"
#include "snimageqt.h"

#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QResizeEvent>
#include <QTabWidget>

// A ThreadSanitizer build orders the queued hand-back as the worker relay's
// calls are ordered: the sanitizer cannot see Qt's event queue.
#if defined(__SANITIZE_THREAD__)
#include "workerrelay_tsan.h"
#endif

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

// Up to this many pixels a stage is copied at once, on the interface thread,
// in a few milliseconds; a larger one (a 24-megapixel photo takes tens of
// milliseconds, more on a machine of two cores) is copied by the copier while
// the interface goes on, and shown once it is ready.
static const size_t k_copyAtOncePixels = 1u << 20;
static const int k_copierNice = 10;
// The labels and scroll contents of the three tabs, in tab order.
static const char *const k_labelNames[3] = {"lbOriginal", "lbCurrent", "lbFinal"};
static const char *const k_contents[3] = {"saWidgetOriginal", "saWidgetCurrent", "saWidgetFinal"};

// The stage's pixels made straight in the pixmap's own format, so that the
// pixmap takes them as they are; a null image, logged, when the stage is too
// large for a QImage, and a null image without a line when the copy was
// dropped (no failure). Called with the preview mutex held.
static QImage copyStage(const sn_image_t *stage, int index, QImage spare, bool inBands,
                        const std::atomic<bool> *dropped = nullptr)
{
    QImage image = snImageToQImage(stage, SnImageUse::Display, std::move(spare), inBands, dropped);
    if (dropped && dropped->load(std::memory_order_acquire))
        return QImage();
    if (image.isNull())
        sn_log(3, NULL, "QWidgetPreview::on_previewChange", __LINE__,
               "stage %d image %dx%d FAILED!\n", index, stage->width, stage->height);
    return image;
}

QWidgetPreview::QWidgetPreview(QWidget *parent) : QWidget(parent)
{
    m_copier = std::thread([this]() { copierLoop(); });
}

QWidgetPreview::~QWidgetPreview()
{
    setPreview(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_copyMutex);
        m_quit = true;
    }
    m_copyWake.notify_all();
    m_copier.join();
}

void QWidgetPreview::setPreview(preview_t *preview)
{
    // What was asked of the old engine is neither copied nor shown, and a
    // copy in hand is dropped before the engine can be freed: at the exit
    // the conversion of a large stage would otherwise hold the program.
    m_latest++;
    m_dropCopy.store(true, std::memory_order_release);
    std::unique_lock<std::mutex> lock(m_copyMutex);
    m_wanted = false;
    m_wantedCopy = Copy();
    m_copyWake.wait(lock, [this]() { return !m_copying; });
    m_doneCopy = Copy();
    m_preview = preview;
    m_dropCopy.store(false, std::memory_order_release);
}

void QWidgetPreview::copierLoop()
{
    // The copier works beside the interface on one thread, at a lower
    // priority: on a machine of two cores the interface thread, not the
    // copy, gets the core it needs.
    setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), k_copierNice);
    std::unique_lock<std::mutex> lock(m_copyMutex);
    for (;;) {
        m_copyWake.wait(lock, [this]() { return m_quit || m_wanted; });
        if (m_quit)
            return;
        Copy copy = std::move(m_wantedCopy);
        m_wantedCopy = Copy();
        m_wanted = false;
        m_copying = true;
        lock.unlock();
        sn_image_t *stage =
            preview_lock_shown(copy.preview, copy.index, &copy.shown, &copy.source, &copy.made);
        if (stage) {
            copy.image = copyStage(stage, copy.shown, std::move(copy.image), false, &m_dropCopy);
            preview_unlock_image(copy.preview);
            if (copy.image.isNull())
                copy.shown = PREVIEW_SHOW_NONE;
        } else {
            copy.image = QImage();
        }
        lock.lock();
        m_copying = false;
        // Whatever was found goes back: a stage that is gone must not leave
        // the label with the picture it had.
        m_doneCopy = std::move(copy);
        m_copyWake.notify_all();
#if defined(__SANITIZE_THREAD__)
        workerrelay_tsan::Handover handover;
#endif
        QMetaObject::invokeMethod(
            this, [this]() { takeCopy(); }, Qt::QueuedConnection);
    }
}

void QWidgetPreview::takeCopy()
{
    Copy copy;
    {
        std::lock_guard<std::mutex> lock(m_copyMutex);
        copy = std::move(m_doneCopy);
        m_doneCopy = Copy();
    }
    // A later request, or another engine, has the label now.
    if (copy.request != m_latest || !copy.preview)
        return;
    if (copy.image.isNull()) {
        showNoStage(copy.index, copy.shown);
        return;
    }
    // The photo or the pipeline may have changed while the copy was made:
    // asked here, on the thread that makes every change, the answer holds
    // until the picture is in the label. A copy that no longer stands is
    // asked for again.
    if (!preview_shown_stands(copy.preview, copy.shown, copy.source, copy.made)) {
        on_previewChange(copy.index);
        return;
    }
    Shown shown;
    shown.index = copy.index;
    shown.stage = copy.shown;
    shown.source = copy.source;
    shown.made = copy.made;
    showStage(shown, std::move(copy.image));
}

QSize QWidgetPreview::sizeHint() const
{
    if (m_hintSide > 0)
        return QSize(m_hintSide, m_hintSide);
    return QWidget::sizeHint();
}

void QWidgetPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is asked again rather than the widget resized to its hint:
    // the settings beside keep the width they need, and the preview is
    // square only where the page has room for it. A change of width alone
    // leaves the hint as it is and asks nothing.
    const int side = event->size().height();
    if (side == m_hintSide)
        return;
    m_hintSide = side;
    updateGeometry();
}

void QWidgetPreview::on_previewChange(int index)
{
    if (!m_preview || index < 0)
        return;
    QTabWidget *tabs = findChild<QTabWidget *>(QStringLiteral("twPreview"));
    if (!tabs || !findChild<QLabel *>(QStringLiteral("lbOriginal")) ||
        !findChild<QLabel *>(QStringLiteral("lbCurrent")) ||
        !findChild<QLabel *>(QStringLiteral("lbFinal")))
        return;

    const unsigned request = ++m_latest;
    // A picture that no longer stands for this stage (another photo, an
    // earlier setting, another stage) goes before anything else is asked:
    // the copier may hold the engine for a while with a large stage, and a
    // stage still to come shows nothing meanwhile.
    const int tab = visibleTab();
    if (tab >= 0) {
        const Shown &label = m_label[tab];
        if (label.index != index ||
            !preview_shown_stands(m_preview, label.stage, label.source, label.made))
            clearLabel(tab);
    }
    bool copierBusy;
    {
        std::lock_guard<std::mutex> lock(m_copyMutex);
        copierBusy = m_copying || m_wanted;
    }
    // While the copier holds the preview mutex for a large stage, a request
    // waits for it there, in turn, and the interface goes on.
    if (!copierBusy) {
        Shown shown;
        shown.index = index;
        sn_image_t *stage =
            preview_lock_shown(m_preview, index, &shown.stage, &shown.source, &shown.made);
        if (!stage) {
            showNoStage(index, shown.stage);
            return;
        }
        const size_t pixels =
            (size_t)std::max(0, stage->width) * (size_t)std::max(0, stage->height);
        if (pixels <= k_copyAtOncePixels) {
            QImage image = copyStage(stage, shown.stage, std::move(m_spare), true);
            preview_unlock_image(m_preview);
            m_spare = QImage();
            if (image.isNull())
                showNoStage(index, PREVIEW_SHOW_NONE);
            else
                showStage(shown, std::move(image));
            return;
        }
        preview_unlock_image(m_preview);
    }

    // The stage may be replaced before the copier takes it: it is looked up
    // again there, under the lock.
    {
        std::lock_guard<std::mutex> lock(m_copyMutex);
        m_wantedCopy.preview = m_preview;
        m_wantedCopy.index = index;
        m_wantedCopy.request = request;
        if (!m_spare.isNull())
            m_wantedCopy.image = std::move(m_spare);
        m_wanted = true;
    }
    m_spare = QImage();
    m_copyWake.notify_all();
}

int QWidgetPreview::visibleTab() const
{
    QTabWidget *tabs = findChild<QTabWidget *>(QStringLiteral("twPreview"));
    const int tab = tabs ? tabs->currentIndex() : -1;
    return tab >= 0 && tab <= 2 ? tab : -1;
}

void QWidgetPreview::showStage(const Shown &shown, QImage image)
{
    const int tab = visibleTab();
    if (tab < 0)
        return;
    setLabel(tab, QPixmap::fromImage(std::move(image)), shown, QString());
    emit stageShown(shown.index);
}

// A stage still to come shows nothing until it is there: the label's
// picture, which no longer stands for it, went when it was asked for. A
// stage too large to hold says so instead of showing one before it; when
// nothing can be shown, nothing is.
void QWidgetPreview::showNoStage(int index, int shown)
{
    const int tab = visibleTab();
    if (tab < 0)
        return;
    if (shown == PREVIEW_SHOW_PENDING) {
        clearLabel(tab);
        return;
    }
    Shown none;
    none.index = index;
    setLabel(tab, QPixmap(), none,
             shown == PREVIEW_SHOW_TOO_LARGE ? tr("This stage is too large to preview.")
                                             : QString());
    emit stageShown(index);
}

void QWidgetPreview::clearLabel(int tab)
{
    setLabel(tab, QPixmap(), Shown(), QString());
}

void QWidgetPreview::setLabel(int tab, const QPixmap &pixmap, const Shown &shown,
                              const QString &text)
{
    QLabel *label = findChild<QLabel *>(QLatin1String(k_labelNames[tab]));
    if (!label)
        return;
    // The picture shown until now is kept for the next stage to be written
    // into, when it is small: the display of a new stage then costs its
    // conversion only. A large one goes with the label's, so that the
    // display holds no more than the picture on show.
    const QImage previous = label->pixmap(Qt::ReturnByValue).toImage();
    if (!previous.isNull() &&
        (size_t)previous.width() * (size_t)previous.height() <= k_copyAtOncePixels)
        m_spare = previous;
    if (!pixmap.isNull())
        label->setPixmap(pixmap);
    else if (!text.isEmpty())
        label->setText(text);
    else
        label->clear();
    const QSize area = pixmap.isNull() && !text.isEmpty() ? label->sizeHint() : pixmap.size();
    label->resize(area);
    QWidget *content = findChild<QWidget *>(QLatin1String(k_contents[tab]));
    if (content) {
        // The content's layout keeps a margin around the label: the content
        // is that much larger, so the label holds the whole picture.
        QSize size = area;
        if (content->layout()) {
            const QMargins margins = content->layout()->contentsMargins();
            size += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
        }
        content->setMinimumSize(size);
        content->setMaximumSize(size);
    }
    m_label[tab] = shown;
    // The tabs not on show hold no picture: each is asked for again when its
    // tab is chosen, and none can stand there for a photo or a setting that
    // has gone meanwhile.
    for (int other = 0; other < 3; other++) {
        if (other == tab)
            continue;
        QLabel *hidden = findChild<QLabel *>(QLatin1String(k_labelNames[other]));
        if (hidden && (!hidden->text().isEmpty() || !hidden->pixmap(Qt::ReturnByValue).isNull()))
            hidden->clear();
        m_label[other] = Shown();
    }
}
