// lazyIcon answers as QIcon(file) does: null or not, its sizes, and its
// pictures in each mode and at sizes below, at and above the file's own,
// drawn into a rectangle too; for a missing file as well.
#include "appresources.h"
#include "lazyicon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QtTest>

class LazyIconTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initAppResources();
    }

    void answersAsTheFileIcon_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("menu icon") << QStringLiteral(":/zandrevik/open.png");
        QTest::newRow("application icon") << QStringLiteral(":/app/app_icon.png");
        QTest::newRow("missing") << QStringLiteral(":/zandrevik/no-such-icon.png");
    }

    void answersAsTheFileIcon()
    {
        QFETCH(QString, file);
        const QIcon lazy = lazyIcon(file);
        const QIcon direct(file);
        QCOMPARE(lazy.isNull(), direct.isNull());
        QCOMPARE(lazy.availableSizes(), direct.availableSizes());
        const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active,
                                     QIcon::Selected};
        for (QIcon::Mode mode : modes)
            for (int side : {8, 16, 20, 64, 300}) {
                const QSize size(side, side);
                QCOMPARE(lazy.actualSize(size, mode), direct.actualSize(size, mode));
                QCOMPARE(lazy.pixmap(size, mode).toImage(), direct.pixmap(size, mode).toImage());
                QImage drawnLazy(side + 7, side, QImage::Format_ARGB32_Premultiplied);
                QImage drawnDirect(drawnLazy.size(), drawnLazy.format());
                drawnLazy.fill(Qt::transparent);
                drawnDirect.fill(Qt::transparent);
                {
                    QPainter painter(&drawnLazy);
                    lazy.paint(&painter, drawnLazy.rect(), Qt::AlignRight | Qt::AlignBottom, mode);
                }
                {
                    QPainter painter(&drawnDirect);
                    direct.paint(&painter, drawnDirect.rect(), Qt::AlignRight | Qt::AlignBottom,
                                 mode);
                }
                QCOMPARE(drawnLazy, drawnDirect);
            }
        // A copy made before the file is read answers the same.
        QIcon copied = lazyIcon(file);
        copied.detach();
        QCOMPARE(copied.pixmap(16).toImage(), direct.pixmap(16).toImage());
    }
};

QTEST_MAIN(LazyIconTest)
#include "lazyicon_test.moc"
