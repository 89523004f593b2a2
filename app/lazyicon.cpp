// lazyIcon: an icon engine that holds a file name and hands every question
// to the icon made from the file, which it makes when first asked.
#include "lazyicon.h"

#include <QIconEngine>
#include <QPainter>

namespace
{

class LazyIconEngine : public QIconEngine
{
public:
    explicit LazyIconEngine(const QString &file) : m_file(file) {}

    QIconEngine *clone() const override
    {
        LazyIconEngine *engine = new LazyIconEngine(m_file);
        engine->m_icon = m_icon;
        engine->m_read = m_read;
        return engine;
    }

    // Called by QIcon::paint with the rectangle already fitted to the
    // actual size, which the file's icon keeps as it is.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }

    QString key() const override
    {
        return QStringLiteral("LazyIconEngine");
    }

    void virtual_hook(int id, void *data) override
    {
        switch (id) {
        case AvailableSizesHook: {
            AvailableSizesArgument &arg = *static_cast<AvailableSizesArgument *>(data);
            arg.sizes = icon().availableSizes(arg.mode, arg.state);
            break;
        }
        case IconNameHook:
            *static_cast<QString *>(data) = icon().name();
            break;
        case IsNullHook:
            // Asked by a button's size hint long before it is drawn; the
            // icon of a PNG file is never null, read or not.
            *static_cast<bool *>(data) = m_read ? m_icon.isNull() : false;
            break;
        default:
            QIconEngine::virtual_hook(id, data);
            break;
        }
    }

private:
    const QIcon &icon()
    {
        if (!m_read) {
            m_icon = QIcon(m_file);
            m_read = true;
        }
        return m_icon;
    }

    QString m_file;
    QIcon m_icon;
    bool m_read = false;
};

} // namespace

QIcon lazyIcon(const QString &file)
{
    return QIcon(new LazyIconEngine(file));
}
