// QWidgetPreview: the preview half of the Step 2 page. It copies one stage
// image out of the preview engine and shows it at actual size in the
// visible tab; its width follows its height, so the area is a square as
// far as the settings beside it leave room.
#ifndef QWIDGETPREVIEW_H
#define QWIDGETPREVIEW_H

#include <QImage>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct preview;
typedef struct preview preview_t;

class QWidgetPreview : public QWidget
{
    Q_OBJECT

public:
    explicit QWidgetPreview(QWidget *parent = nullptr);
    ~QWidgetPreview() override;

    // The page's engine; null once the page stops it. A stage still being
    // copied out of the old engine is waited for first, so that the engine
    // can be freed once this returns.
    void setPreview(preview_t *preview);
    preview_t *preview() const
    {
        return m_preview;
    }
    QSize sizeHint() const override;

public slots:
    void on_previewChange(int index);

signals:
    // The visible tab's label shows what stands for the stage asked for last:
    // its picture, a line saying that it is too large to preview, or nothing.
    void stageShown(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // One stage to copy, or what the copier found for it: the picture of the
    // stage that stands for it (shown), or none, with shown telling why.
    struct Copy {
        preview_t *preview = nullptr;
        int index = -1;
        unsigned request = 0;
        int shown = -1;
        unsigned source = 0;
        uint64_t made = 0;
        QImage image;
    };

    // What each tab's label shows: the stage asked for, the stage whose
    // picture it is, and what preview_shown_stands asks of it (source 0:
    // nothing, or a line that no picture stands behind), so that a label is
    // never left with a picture that no longer stands for its stage.
    struct Shown {
        int index = -1;
        int stage = -1;
        unsigned source = 0;
        uint64_t made = 0;
    };

    void copierLoop();
    void takeCopy();
    void showStage(const Shown &shown, QImage image);
    void showNoStage(int index, int shown);
    void setLabel(int tab, const QPixmap &pixmap, const Shown &shown, const QString &text);
    void clearLabel(int tab);
    int visibleTab() const;

    preview_t *m_preview = nullptr;
    int m_hintSide = 0;
    // The pixels of the picture a label showed last, before its new one,
    // when it was small enough to be copied at once.
    QImage m_spare;
    // What each tab's label shows.
    Shown m_label[3];
    // The number of the latest request; a copy made for an earlier one is
    // not shown.
    unsigned m_latest = 0;

    // The copier copies large stages off the interface thread, one at a
    // time; a request waiting for it is replaced by a later one. Everything
    // below is shared with it under m_copyMutex.
    std::mutex m_copyMutex;
    std::condition_variable m_copyWake;
    bool m_wanted = false;
    Copy m_wantedCopy;
    bool m_copying = false;
    Copy m_doneCopy;
    bool m_quit = false;
    // Set while the display lets go of its engine: a copy in hand is dropped
    // between two slices of rows rather than finished.
    std::atomic<bool> m_dropCopy{false};
    std::thread m_copier;
};

#endif
