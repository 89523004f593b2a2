// The title bar: the buttons each flag combination makes and what they do,
// the state machine with the geometry it returns to, double click, full
// screen left by Esc, and the system menu under the icon.
#include "sanitizer_hooks.h"
#include "skinresources.h"
#include "skintest.h"
#include "styledialog.h"
#include "styletitle.h"
#include "stylewin.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// Fixture that drives StyleTitle through StyleWin and StyleDialog, with one RecordingWindowSystem
// installed for the whole run; every window is shown at m_normal, so each check after a restore
// compares against that rectangle.
class StyleTitleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void buttonsForEachFlagCombination();
    void buttonsDriveTheStates();
    void maximizeAndRestore();
    void doubleClickToggles_data();
    void doubleClickToggles();
    void minimizeFromNormal();
    void fullScreenAndEsc();
    void maximizeThenFullScreenThenEsc();
    void systemMenuFollowsStateAndFlags();
    void systemMenuActions();
    void titleAndCustomArea();
    void styledOnceWhenMade();

private:
    // Shared by every test: init clears only its calls, so areaAsked keeps counting across tests
    // and is compared relatively.
    RecordingWindowSystem m_ws;
    // Geometry each window is shown at, and the one every return to Normal must bring back.
    const QRect m_normal = QRect(60, 70, 420, 300);
};

// Returns null when the bar has no button of that object name, which is how the flag test checks
// that a button was never made.
static QPushButton *button(StyleTitle *bar, const char *name)
{
    return bar->findChild<QPushButton *>(QLatin1String(name));
}

void StyleTitleTest::initTestCase()
{
    // Set before any window is made, so widgets are styled as they are built; styledOnceWhenMade
    // counts on this.
    qApp->setStyleSheet(skinStyleSheet());
    // Where the platform maximises to its own work area it has the last
    // word, so the recorded area is the screen's.
    m_ws.area = QGuiApplication::primaryScreen()->availableGeometry();
    // Installed before any bar exists, so every bar's maximise and area requests reach the
    // recording system.
    WindowSystem::setInstance(&m_ws);
}

void StyleTitleTest::cleanupTestCase()
{
    // Cleared so no pointer to the fixture's member stays installed once the test case ends.
    WindowSystem::setInstance(nullptr);
}

void StyleTitleTest::init()
{
    // Reset per test so the contains("move") check in doubleClickToggles sees only that test's
    // calls.
    m_ws.calls.clear();
}

void StyleTitleTest::buttonsForEachFlagCombination()
{
    // Listed in the order the buttons must follow the icon and title in the layout.
    static const char *const names[] = {"btnTBFull", "btnTBMinimize", "btnTBMaximize",
                                        "btnTBRestore", "btnTBClose"};
    // Four flag bits give 16 combinations; per the expected table, 1 is close, 2 minimize, 4
    // maximize and restore together, 8 full screen. For example, flags 6 must make minimize,
    // maximize and restore, but no full or close button.
    for (int flags = 0; flags < 16; ++flags) {
        StyleTitle bar(flags, nullptr);
        const bool expected[] = {bool(flags & 8), bool(flags & 2), bool(flags & 4), bool(flags & 4),
                                 bool(flags & 1)};
        QStringList order;
        QHBoxLayout *layout = qobject_cast<QHBoxLayout *>(bar.layout());
        QVERIFY(layout);
        // Only widget items are collected, so spacers and stretches in the layout do not enter the
        // compared order.
        for (int i = 0; i < layout->count(); ++i) {
            if (QWidget *w = layout->itemAt(i)->widget())
                order << w->objectName();
        }
        // Icon and title lead in every combination, even flags 0, where they are the whole list.
        QStringList wanted = {QStringLiteral("lbTBIcon"), QStringLiteral("lbTBTitle")};
        for (int i = 0; i < 5; ++i) {
            QPushButton *b = button(&bar, names[i]);
            QVERIFY2(bool(b) == expected[i],
                     qPrintable(QStringLiteral("flags %1, %2").arg(flags).arg(names[i])));
            if (b) {
                wanted << QLatin1String(names[i]);
                QCOMPARE(b->focusPolicy(), Qt::NoFocus);
                QVERIFY(b->hasMouseTracking());
            }
        }
        QCOMPARE(order, wanted);
        // A bar starts in Normal, so of the pair only maximize is visible.
        if (QPushButton *restore = button(&bar, "btnTBRestore")) {
            QVERIFY(restore->isHidden());
            QVERIFY(!button(&bar, "btnTBMaximize")->isHidden());
        }
    }
}

void StyleTitleTest::buttonsDriveTheStates()
{
    // Flags 15 set all four bits, so every button exists.
    StyleWin win(15, true);
    QVERIFY(showAt(&win, m_normal));
    StyleTitle *bar = win.titleBar();

    button(bar, "btnTBMaximize")->click();
    QCOMPARE(bar->state(), int(StyleTitle::Maximized));
    button(bar, "btnTBRestore")->click();
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    button(bar, "btnTBMinimize")->click();
    QCOMPARE(bar->state(), int(StyleTitle::Minimized));
    QVERIFY(win.isMinimized());
    // Brings the window back from minimised so full screen is entered from Normal; exitFull then
    // leaves it before Close is tried.
    bar->showRestore();
    button(bar, "btnTBFull")->click();
    QCOMPARE(bar->state(), int(StyleTitle::FullScreen));
    bar->exitFull();

    button(bar, "btnTBClose")->click();
    // Close acts on the window, not just the bar.
    QVERIFY(!win.isVisible());
}

void StyleTitleTest::maximizeAndRestore()
{
    StyleWin win(7, true);
    QVERIFY(showAt(&win, m_normal));
    StyleTitle *bar = win.titleBar();
    QPushButton *maximize = button(bar, "btnTBMaximize");
    QPushButton *restore = button(bar, "btnTBRestore");

    // areaAsked keeps counting from earlier tests; maximising must ask for the work area exactly
    // once more.
    const int asked = m_ws.areaAsked;
    bar->showMax();
    QCOMPARE(bar->state(), int(StyleTitle::Maximized));
    QVERIFY(win.isMaximized());
    QCOMPARE(m_ws.areaAsked, asked + 1);
    QVERIFY(maximize->isHidden());
    QVERIFY(!restore->isHidden());
    // QTRY because the platform applies geometry later; the maximised rectangle is the area
    // initTestCase took from the primary screen.
    QTRY_COMPARE(win.geometry(), m_ws.area);

    bar->showRestore();
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    QVERIFY(!win.isMaximized());
    QVERIFY(!maximize->isHidden());
    QVERIFY(restore->isHidden());
    // Restore must return the geometry held before maximising, not the maximised one.
    QTRY_COMPARE(win.geometry(), m_normal);
}

void StyleTitleTest::doubleClickToggles_data()
{
    QTest::addColumn<int>("flags");
    // 7 holds close, minimize and maximize; 1 holds only close, yet a double click must still
    // maximise, so the toggle does not hang on the maximize button.
    QTest::newRow("main window") << 7;
    QTest::newRow("dialog, close button only") << 1;
}

void StyleTitleTest::doubleClickToggles()
{
    QFETCH(int, flags);
    StyleDialog dialog(flags, true);
    QVERIFY(showAt(&dialog, m_normal));
    StyleTitle *bar = dialog.titleBar();
    const QPoint middle(bar->width() / 2, bar->height() / 2);

    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(bar->state(), int(StyleTitle::Maximized));
    QTRY_COMPARE(dialog.geometry(), m_ws.area);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    QTRY_COMPARE(dialog.geometry(), m_normal);
    // A double click is no drag: nothing was asked to move.
    QVERIFY(!m_ws.calls.contains(QStringLiteral("move")));
}

void StyleTitleTest::minimizeFromNormal()
{
    StyleWin win(7, true);
    QVERIFY(showAt(&win, m_normal));
    StyleTitle *bar = win.titleBar();

    bar->showMin();
    QCOMPARE(bar->state(), int(StyleTitle::Minimized));
    QVERIFY(win.isMinimized());
    // Records where showRestore must return; minimising from Normal leaves Normal here.
    QCOMPARE(bar->stateBeforeMinimize(), int(StyleTitle::Normal));
    bar->showRestore();
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    QVERIFY(!win.isMinimized());
    QTRY_COMPARE(win.geometry(), m_normal);

    // Hidden while minimised, when asked to; shown again on the way back.
    bar->setHideWhenMinimized(true);
    // With the flag set, minimising hides the window outright, which isHidden checks.
    bar->showMin();
    QVERIFY(win.isHidden());
    bar->showRestore();
    QVERIFY(win.isVisible());
}

void StyleTitleTest::fullScreenAndEsc()
{
    StyleWin win(15, true);
    QVERIFY(showAt(&win, m_normal));
    // Esc reaches the window's shortcut only while it is active, so activation is awaited before
    // the key click.
    win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win));
    StyleTitle *bar = win.titleBar();

    bar->showFull();
    QCOMPARE(bar->state(), int(StyleTitle::FullScreen));
    QVERIFY(win.isFullScreen());
    // The bar hides itself in full screen, so Esc is the way out left to the user.
    QVERIFY(bar->isHidden());
    // Found anywhere under the window by object name; it must exist, be enabled and carry Esc once
    // full screen is on.
    QAction *esc = win.findChild<QAction *>(QStringLiteral("actTBExitFull"));
    QVERIFY(esc);
    QVERIFY(esc->isEnabled());
    QCOMPARE(esc->shortcut(), QKeySequence(Qt::Key_Escape));

    QTest::keyClick(&win, Qt::Key_Escape);
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    QVERIFY(!win.isFullScreen());
    QVERIFY(!bar->isHidden());
    // Disabled outside full screen, so Esc in Normal no longer triggers the exit.
    QVERIFY(!esc->isEnabled());
    QTRY_COMPARE(win.geometry(), m_normal);

    // The action is made once and only switched afterwards.
    bar->showFull();
    // A second showFull must reuse the existing action and only enable it again.
    QCOMPARE(win.findChildren<QAction *>(QStringLiteral("actTBExitFull")).size(), 1);
    QVERIFY(esc->isEnabled());
    // Leaves full screen before the window is destroyed.
    bar->exitFull();
}

void StyleTitleTest::maximizeThenFullScreenThenEsc()
{
    StyleWin win(15, true);
    QVERIFY(showAt(&win, m_normal));
    win.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&win));
    StyleTitle *bar = win.titleBar();

    bar->showMax();
    QTRY_COMPARE(win.geometry(), m_ws.area);
    bar->showFull();
    QCOMPARE(bar->state(), int(StyleTitle::FullScreen));
    QTest::keyClick(&win, Qt::Key_Escape);
    // Esc from full screen entered via Maximized goes to Normal, not back to Maximized, and to
    // m_normal rather than the work area.
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    QTRY_COMPARE(win.geometry(), m_normal);
    QVERIFY(!button(bar, "btnTBMaximize")->isHidden());
    QVERIFY(button(bar, "btnTBRestore")->isHidden());
}

void StyleTitleTest::systemMenuFollowsStateAndFlags()
{
    // Each row names the flags, the state to reach and which of the four menu entries must then be
    // enabled.
    struct Case {
        int flags;
        int state;
        bool restore, minimize, maximize, close;
    } cases[] = {
        {7, StyleTitle::Normal, false, true, true, true},
        {7, StyleTitle::Maximized, true, true, false, true},
        {7, StyleTitle::FullScreen, true, true, false, true},
        {1, StyleTitle::Normal, false, false, false, true},
        {1, StyleTitle::Maximized, true, false, false, true},
        {0, StyleTitle::Normal, false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString tag = QStringLiteral("flags %1 state %2").arg(c.flags).arg(c.state);
        StyleWin win(c.flags, true);
        QVERIFY(showAt(&win, m_normal));
        StyleTitle *bar = win.titleBar();
        // Normal needs no call; the other states are reached through the bar's own methods.
        if (c.state == StyleTitle::Maximized)
            bar->showMax();
        else if (c.state == StyleTitle::FullScreen)
            bar->showFull();
        QMenu *menu = bar->systemMenu();
        // Emitting aboutToShow makes the menu update its entries without opening the popup.
        emit menu->aboutToShow();
        const QList<QAction *> actions = menu->actions();
        QStringList enabled;
        // Separators and disabled entries are dropped, and the texts are compared in menu order:
        // Restore, Minimize, Maximize, Close. For flags 1 in Maximized that leaves Restore and
        // Close; for flags 0 nothing at all.
        for (QAction *a : actions) {
            if (!a->isSeparator() && a->isEnabled())
                enabled << a->text();
        }
        QStringList wanted;
        if (c.restore)
            wanted << QStringLiteral("Restore");
        if (c.minimize)
            wanted << QStringLiteral("Minimize");
        if (c.maximize)
            wanted << QStringLiteral("Maximize");
        if (c.close)
            wanted << QStringLiteral("Close");
        QVERIFY2(enabled == wanted, qPrintable(tag + QLatin1String(": ") + enabled.join(',')));
    }
}

void StyleTitleTest::systemMenuActions()
{
    StyleWin win(7, true);
    QVERIFY(showAt(&win, m_normal));
    StyleTitle *bar = win.titleBar();
    // Looks entries up by their visible text in the current menu.
    auto action = [bar](const char *text) -> QAction * {
        for (QAction *a : bar->systemMenu()->actions()) {
            if (a->text() == QLatin1String(text))
                return a;
        }
        return nullptr;
    };

    action("Maximize")->trigger();
    QCOMPARE(bar->state(), int(StyleTitle::Maximized));
    action("Restore")->trigger();
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    bar->showFull();
    // Restore from full screen goes to Normal and shows the hidden bar again.
    action("Restore")->trigger();
    QCOMPARE(bar->state(), int(StyleTitle::Normal));
    QVERIFY(!bar->isHidden());
    action("Minimize")->trigger();
    QCOMPARE(bar->state(), int(StyleTitle::Minimized));
    // Back to Normal so Close acts on a restored window.
    bar->showRestore();
    action("Close")->trigger();
    QVERIFY(!win.isVisible());
}

void StyleTitleTest::titleAndCustomArea()
{
    StyleDialog dialog(1, true);
    StyleTitle *bar = dialog.titleBar();
    bar->setTitle(QStringLiteral("Settings - Zandrevik"));
    QCOMPARE(bar->title(), QStringLiteral("Settings - Zandrevik"));
    // setTitle also sets the window title and the title label.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings - Zandrevik"));
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("lbTBTitle"))->text(), bar->title());

    QWidget *area = bar->customArea();
    // Made on the first call and returned as the same widget afterwards.
    QCOMPARE(bar->customArea(), area);
    QHBoxLayout *layout = qobject_cast<QHBoxLayout *>(bar->layout());
    const int icon = layout->indexOf(bar->findChild<QLabel *>(QStringLiteral("lbTBIcon")));
    // Layout order is icon, custom area, a 7 pixel spacer, then the title label.
    QCOMPARE(layout->indexOf(area), icon + 1);
    QVERIFY(layout->itemAt(icon + 2)->spacerItem());
    QCOMPARE(layout->itemAt(icon + 2)->sizeHint().width(), 7);
    QCOMPARE(layout->indexOf(bar->findChild<QLabel *>(QStringLiteral("lbTBTitle"))), icon + 3);
    // The area tracks the mouse, as the buttons do.
    QVERIFY(area->hasMouseTracking());
}

// Counts the style changes that reach each object while it lives: the bar
// deletes the buttons its flags do not ask for, and a widget made after may
// take the same address.
class StyleChangeCounter : public QObject
{
public:
    // Style changes per living object; an entry leaves when its object is destroyed, so a later
    // widget at the same address starts from zero.
    QHash<QObject *, int> counts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every event is passed on: the filter only counts and never swallows.
        if (event->type() != QEvent::StyleChange)
            return false;
        // The destroyed connection is made once per object, on its first counted change.
        if (!counts.contains(watched))
            connect(watched, &QObject::destroyed, this,
                    [this](QObject *gone) { counts.remove(gone); });
        ++counts[watched];
        return false;
    }
};

void StyleTitleTest::styledOnceWhenMade()
{
    // Under the skin's style sheet a widget takes its style as it is made in
    // its parent, and once more when it sets a sheet of its own. A bar made
    // alone and then laid into its window would take it again, with every
    // widget in it, and its title would be polished before the window.
    StyleChangeCounter counter;
    // An application filter sees events of every object, and is installed only while the two
    // windows are built.
    qApp->installEventFilter(&counter);
    StyleWin win(StyleTitle::CloseButton | StyleTitle::MinimizeButton, true);
    StyleDialog dialog(StyleTitle::CloseButton, true);
    // Removed before checking, so events after construction are not counted.
    qApp->removeEventFilter(&counter);
    for (StyleTitle *bar : {win.titleBar(), dialog.titleBar()}) {
        QList<QWidget *> widgets = bar->findChildren<QWidget *>();
        // The bar itself is checked alongside its children.
        widgets.prepend(bar);
        for (QWidget *widget : widgets) {
            // The system menu is a window of its own: Qt styles a popup as it
            // sets it up.
            if (widget->isWindow())
                continue;
            // One change is allowed for a widget without a sheet of its own and two for one with a
            // sheet; fewer also passes.
            const int expected = widget->styleSheet().isEmpty() ? 1 : 2;
            QVERIFY2(counter.counts.value(widget) <= expected,
                     qPrintable(QStringLiteral("%1: %2 style changes")
                                    .arg(widget->objectName())
                                    .arg(counter.counts.value(widget))));
        }
        // Neither window was shown, so the title label must not yet be polished.
        QVERIFY(!bar->findChild<QLabel *>(QStringLiteral("lbTBTitle"))
                     ->testAttribute(Qt::WA_WState_Polished));
    }
}

QTEST_MAIN(StyleTitleTest)
#include "styletitle_test.moc"
