#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QWidget;
class QWindow;

// Where the keyboard focus goes when the control holding it is disabled, hidden or deleted. Qt
// passes it on down the focus chain, to a neighbour that may act on the next Return or Space, or
// drops it, and the next Tab starts anywhere. Installed once on the application, this puts it on
// a harmless place near the control instead: in a sheet its first field, else the sheet itself;
// on a page the scroll area around the control when that takes the focus (a grid's), else the
// page itself, which reads as its title. Never a page's field: a key typed there changes what the
// page shows. The place is harmless by what it is (a page does nothing on Return, Enter or
// Space, and a sheet holding the focus itself presses nothing); no key is ever taken from anyone.
// While the focus still rests there, the control takes it back as soon as it can: when it is
// enabled or shown again (a save's round trip done), or a control of its object name in the
// nearest container still shown (the rebuilt chip, the next row's button; of the same item key,
// for a grid's tiles) is there. A window that is not active (the page behind a sheet) gets the
// same, and takes the focus back there when it is active again. Menus, pop-ups, combo box lists
// and Qt's own dialogs are left to themselves.
class FocusKeeper final : public QObject {
    Q_OBJECT
public:
    // After the application object exists; once is enough, a second call does nothing.
    static void install();
    // The key of the item a control shows (a grid's tile, reused for other items as the grid
    // scrolls): once the control is gone, only a control showing the same item takes over.
    static void setItemKey(QWidget *control, const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The control that lost the focus, as it was when it lost it.
    struct Loss {
        QPointer<QWidget> window;
        QPointer<QWidget> lost;
        QString name;
        QString key; // the item it showed, if any
        // Its containers, nearest first, up to its window, each with the lost control's place
        // among the controls of its name inside it.
        QList<std::pair<QPointer<QWidget>, qsizetype>> containers;
        QPointer<QWidget> passedTo; // where Qt put the focus, for a loss settled once Qt is done
    };

    // A loss settled on a place, waiting for the control or its replacement to take the focus back.
    struct Waiting {
        Loss loss;
        QPointer<QWidget> parked;
    };

    explicit FocusKeeper(QObject *parent);
    void track(QWidget *window);
    void focusMoved(QWidget *window, QWindow *handle);
    void hidden(QWidget *widget);
    void disabled(QWidget *widget);
    void settlePending();
    void settle(const Loss &loss);
    void wait(const Loss &loss, QWidget *parked);
    void lookSoon(int turns = 2);
    void handOver();
    static Loss lossOf(QWidget *lost);
    static QWidget *page(const Loss &loss);
    static QWidget *harmlessPlace(const Loss &loss);
    static QWidget *replacement(const Loss &loss);

    QHash<QWindow *, QPointer<QWidget>> m_held; // each window's focus as last seen
    std::optional<Loss> m_pending;              // moved on by Qt, settled once Qt is done
    QList<Waiting> m_waiting;                   // one a window at most
    bool m_looking = false;                     // a look for replacements is posted
    bool m_moving = false;
};
