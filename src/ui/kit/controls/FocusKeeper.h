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
// a harmless place near the control instead: the first field of its page or sheet, else the page
// or sheet itself, which reads as its title and where Return, Enter and Space do nothing. Once the
// owner has rebuilt what it was rebuilding (posted work included), a control of the lost one's
// object name in the nearest container still shown takes the focus over from there: the rebuilt
// chip, the next row's button, the control that is back. A window that is not active (the page
// behind a sheet) gets the same, and takes the focus back there when it is active again.
class FocusKeeper final : public QObject {
    Q_OBJECT
public:
    // After the application object exists; once is enough, a second call does nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The control that lost the focus, as it was when it lost it.
    struct Loss {
        QPointer<QWidget> window;
        QPointer<QWidget> lost;
        QString name;
        // Its containers, nearest first, up to its window, each with the lost control's place
        // among the controls of its name inside it.
        QList<std::pair<QPointer<QWidget>, qsizetype>> containers;
        QPointer<QWidget> passedTo; // where Qt put the focus, for a loss settled once Qt is done
    };

    explicit FocusKeeper(QObject *parent);
    void track(QWidget *window);
    void focusMoved(QWidget *window, QWindow *handle);
    void hidden(QWidget *widget);
    void disabled(QWidget *widget);
    void settlePending();
    void settle(const Loss &loss);
    void handOver(const Loss &loss, const QPointer<QWidget> &parked, int turns);
    static Loss lossOf(QWidget *lost);
    static QWidget *page(const Loss &loss);
    static QWidget *harmlessPlace(const Loss &loss);
    static QWidget *replacement(const Loss &loss);

    QHash<QWindow *, QPointer<QWidget>> m_held; // each window's focus as last seen
    std::optional<Loss> m_pending;              // moved on by Qt, settled once Qt is done
    bool m_moving = false;
};
