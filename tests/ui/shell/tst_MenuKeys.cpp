// A keyboard user opens a menu, moves to an item with the arrow keys and picks it with Return or
// keypad Enter, in every kind of menu the application shows. The application is made as the
// binary makes it, so every rule that watches the whole application's events is in place.
#include "support/AppTestMain.h"
#include "support/StoreFixture.h"
#include "support/TestPageContext.h"

#include "store/AppStore.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/WorkspaceMenu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

enum class Kind { workspaceMenu, accountMenu, buttonMenu, toolButtonMenu, menuBar, fieldContextMenu, comboList };

// Where a key typed while a pop-up is open goes: its focused control, else the pop-up itself.
QWidget *popupReceiver()
{
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup)
        return nullptr;
    return popup->focusWidget() ? popup->focusWidget() : popup;
}

// Once the pop-up is open (from inside its own event loop, for a menu opened with exec()), moves
// down to the wanted item and presses the key there. A pop-up still open afterwards is closed, so
// that a key taken from it fails the row instead of blocking it.
class PopupDriver final {
public:
    PopupDriver(std::function<bool()> atTarget, Qt::Key key) : m_atTarget(std::move(atTarget)), m_key(key) {}

    // Drives the next pop-up to open; `open` opens it, and returns when it is closed or at once.
    void run(const std::function<void()> &open)
    {
        QTimer::singleShot(0, [this] { drive(); });
        open();
        QTRY_VERIFY_WITH_TIMEOUT(m_done, 20000);
    }

    bool reachedTarget = false;
    bool stayedOpen = false;

private:
    void drive()
    {
        if (!QApplication::activePopupWidget()) {
            QTimer::singleShot(10, [this] { drive(); });
            return;
        }
        for (int presses = 0; presses < 12 && !m_atTarget(); ++presses)
            QTest::keyClick(popupReceiver(), Qt::Key_Down);
        reachedTarget = m_atTarget();
        const QPointer<QWidget> popup = QApplication::activePopupWidget();
        QTest::keyClick(popupReceiver(), m_key, m_key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        if (popup && popup->isVisible()) {
            stayedOpen = true;
            popup->close();
        }
        m_done = true;
    }

    std::function<bool()> m_atTarget;
    Qt::Key m_key;
    bool m_done = false;
};

// The highlighted action of the menu, or of the open menu of a menu bar.
bool highlights(const QMenu *menu, const QAction *action)
{
    return menu->isVisible() && menu->activeAction() == action;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class MenuKeysTest final : public QObject {
    Q_OBJECT

private slots:
    void returnPicksTheHighlightedItem_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Qt::Key>("key");
        const std::pair<const char *, Kind> kinds[] = {
            {"workspace menu", Kind::workspaceMenu},       {"account menu", Kind::accountMenu},
            {"a button's menu", Kind::buttonMenu},         {"a tool button's menu", Kind::toolButtonMenu},
            {"the menu bar", Kind::menuBar},               {"a field's context menu", Kind::fieldContextMenu},
            {"a combo box's list", Kind::comboList},
        };
        for (const auto &[name, kind] : kinds) {
            QTest::addRow("%s, Return", name) << kind << Qt::Key_Return;
            QTest::addRow("%s, keypad Enter", name) << kind << Qt::Key_Enter;
        }
    }

    // The item the arrow keys reached is picked, and the menu closes.
    void returnPicksTheHighlightedItem()
    {
        QFETCH(Kind, kind);
        QFETCH(Qt::Key, key);
        StoreFixture fixture;
        AppStore &store = fixture.store();
        TestPageContext context(&store);
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Miravel"));
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        window.setCentralWidget(central);
        window.resize(800, 600);

        std::function<bool()> atTarget;
        std::function<void()> open;
        std::function<bool()> picked;
        int triggered = 0;
        // A menu of two items whose second is the one to pick.
        auto twoItems = [&triggered](QMenu *menu) {
            menu->addAction(QStringLiteral("重命名"));
            QAction *target = menu->addAction(QStringLiteral("删除"));
            QObject::connect(target, &QAction::triggered, [&triggered] { ++triggered; });
            return target;
        };
        switch (kind) {
        case Kind::workspaceMenu: {
            auto *button = new WorkspaceMenu(&store, central);
            layout->addWidget(button);
            QAction *manage = button->menu()->findChild<QAction *>(QStringLiteral("manageTeamsAction"));
            QVERIFY(manage);
            atTarget = [button, manage] { return highlights(button->menu(), manage); };
            open = [button] { QTest::keyClick(button, Qt::Key_Space); };
            picked = [&store] { return store.showTeams(); };
            break;
        }
        case Kind::accountMenu: {
            auto *button = new AccountFooter(context, central);
            layout->addWidget(button);
            QAction *profile = button->menu()->findChild<QAction *>(QStringLiteral("devicesAction"));
            QVERIFY(profile);
            atTarget = [button, profile] { return highlights(button->menu(), profile); };
            open = [button] { QTest::keyClick(button, Qt::Key_Space); };
            picked = [&store] { return store.selectedTab() == AppTab::profile; };
            break;
        }
        case Kind::buttonMenu:
        case Kind::toolButtonMenu: {
            QAbstractButton *button = nullptr;
            auto *menu = new QMenu(central);
            if (kind == Kind::buttonMenu) {
                auto *push = new QPushButton(QStringLiteral("更多"), central);
                push->setMenu(menu);
                button = push;
            } else {
                auto *tool = new QToolButton(central);
                tool->setText(QStringLiteral("更多"));
                tool->setPopupMode(QToolButton::InstantPopup);
                tool->setMenu(menu);
                button = tool;
            }
            button->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(button);
            QAction *target = twoItems(menu);
            atTarget = [menu, target] { return highlights(menu, target); };
            open = [button] { QTest::keyClick(button, Qt::Key_Space); };
            picked = [&triggered] { return triggered == 1; };
            break;
        }
        case Kind::menuBar: {
            QMenu *menu = window.menuBar()->addMenu(QStringLiteral("编辑(&E)"));
            layout->addWidget(new QPushButton(QStringLiteral("新建"), central));
            QAction *target = twoItems(menu);
            atTarget = [menu, target] { return highlights(menu, target); };
            open = [&window] { QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier); };
            picked = [&triggered] { return triggered == 1; };
            break;
        }
        case Kind::fieldContextMenu: {
            auto *field = new QLineEdit(QStringLiteral("雨夜来客"), central);
            layout->addWidget(field);
            atTarget = [] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                const QString selectAll = QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText);
                return menu && menu->activeAction() && menu->activeAction()->text().endsWith(selectAll);
            };
            open = [field] {
                QContextMenuEvent event(QContextMenuEvent::Keyboard, field->rect().center(),
                                        field->mapToGlobal(field->rect().center()));
                QCoreApplication::sendEvent(field, &event);
            };
            picked = [field] { return field->selectedText() == u"雨夜来客"; };
            break;
        }
        case Kind::comboList: {
            auto *combo = new QComboBox(central);
            combo->addItems({QStringLiteral("竖屏"), QStringLiteral("横屏")});
            layout->addWidget(combo);
            atTarget = [combo] {
                auto *list = qobject_cast<QAbstractItemView *>(popupReceiver());
                return list && list->currentIndex().row() == 1;
            };
            open = [combo] { combo->showPopup(); };
            picked = [combo] { return combo->currentIndex() == 1; };
            break;
        }
        }
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        layout->itemAt(0)->widget()->setFocus(Qt::TabFocusReason);

        PopupDriver driver(atTarget, key);
        driver.run(open);
        QVERIFY2(driver.reachedTarget, "the arrow keys never reached the item");
        QVERIFY2(!driver.stayedOpen, "the menu stayed open");
        QTRY_VERIFY_WITH_TIMEOUT(picked(), 20000);
        QVERIFY(!QApplication::activePopupWidget());
    }
};

MIRAVEL_APP_TEST_MAIN(MenuKeysTest)
#include "tst_MenuKeys.moc"
