#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class SheetDialog;
class QWidget;

// Presents the sheet of an optional item of a screen, keyed by the item's identity. Presenting
// another key closes the open sheet and shows the new one; only the sheet the user closes
// reports it, so the screen clears its item exactly when the shown item goes away.
class SheetPresenter final : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<SheetDialog *(QWidget *parent)>;

    explicit SheetPresenter(QWidget *host);
    ~SheetPresenter() override;

    // Nothing happens when the sheet of this key is already shown.
    void present(const QString &key, const Factory &build, std::function<void()> onClosed);
    // Closes the shown sheet without reporting it (the screen cleared its item itself).
    void dismiss();

    SheetDialog *current() const { return m_sheet; }
    QString currentKey() const { return m_sheet ? m_key : QString(); }

private:
    void closeQuietly();

    QPointer<QWidget> m_host;
    QPointer<SheetDialog> m_sheet;
    QString m_key;
    std::function<void()> m_onClosed;
};
