#pragma once

#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The chrome of every sheet: a window-modal dialog on the canvas colour, at least 560×460 and
// first shown at 640×620 (minimum + 80×160), opened with open(). An optional toolbar carries
// the cancelling button at the leading edge, the title and the confirming button at the
// trailing edge; content goes into body(). Return presses the confirming button, Escape cancels.
// Keys are the same in every sheet: Return (or Enter) on a focused button presses that button,
// and on a tab chip shows its tab, as Space does; in a field, or on another selection control (a
// radio, a check box, a switch, a checkable card), it presses the confirming button, unless the
// sheet's confirmation charges (see setConfirmationCharges); on the sheet itself, where the focus
// rests while the control that held it is busy, it presses nothing. With a modifier held (Shift, Ctrl,
// Alt) Return and Enter press nothing: a field may take them (Shift+Return makes a line in a
// multi-line field), nothing else does. Only the confirming button is ever the sheet's default
// button: no button becomes it by taking the focus (see DialogKeys). A sheet opens with the focus
// in its first field, or on its first control when it has none; its scroll areas are no Tab
// stops, except one around text alone, which reads as that text.
class SheetDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize defaultMinimum{560, 460};

    explicit SheetDialog(QWidget *parent = nullptr, QSize minimum = defaultMinimum);

    static QSize preferredSize(QSize minimum) { return minimum + QSize(80, 160); }

    void setNavigationTitle(const QString &title);
    QString navigationTitle() const;
    // "取消" unless told otherwise; it rejects the sheet.
    QPushButton *addCancelButton(const QString &text = QString());
    // Not connected: the sheet decides what confirming means. It is the sheet's default button
    // (see setConfirmButton).
    QPushButton *addConfirmButton(const QString &text);
    // Makes a confirming button placed elsewhere in the sheet its default button: Return in the
    // sheet presses it while it is visible and enabled (a focused button, a tab chip, or a field
    // that takes Return itself, keeps it; see setConfirmationCharges), Escape rejects. The
    // sheet's own guard keeps a second Return from handing over twice.
    void setConfirmButton(QPushButton *button);
    // A sheet whose confirmation spends the user's points is confirmed only on purpose: Return
    // presses its confirming button only when that button has the focus, never from a field or
    // a selection control.
    void setConfirmationCharges(bool charges) { m_confirmationCharges = charges; }
    QVBoxLayout *body() const { return m_body; }

protected:
    // Rows that a sheet fills after it opened (a list loaded on opening) take the focus on
    // `preferred`, its current row or else its first, while the user has not moved in the sheet:
    // the focus is still where the sheet put it and no key or click has reached the sheet since.
    // Called before the sheet opens, it opens on `preferred`.
    void rowsArrived(QWidget *preferred);

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ensureToolbar();
    void tidyFocusChain();
    void placeFirstFocus();
    void watchForTheUser();

    QVBoxLayout *m_root;
    QVBoxLayout *m_body;
    QWidget *m_toolbar = nullptr;
    QHBoxLayout *m_toolbarLayout = nullptr;
    QLabel *m_title = nullptr;
    QPointer<QPushButton> m_confirmButton;
    bool m_confirmationCharges = false;
    QPointer<QWidget> m_placedFocus; // where the sheet itself last put the focus
    bool m_userMoved = false;
};
