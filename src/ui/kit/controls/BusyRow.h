#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The kit's busy look inside a button: a small spinner followed by a short text, centred, standing
// in for the button's title while its work runs. The title is cleared meanwhile, so the two never
// overlap, and given back when the work ends.
class BusyRow final : public QWidget {
    Q_OBJECT
public:
    // Hidden until setBusy(true); the row lays itself over the whole button.
    BusyRow(const QString &text, QPushButton *button);

    // Busy: the row shows and the button's title is empty; idle: the row hides and the button
    // reads `title`.
    void setBusy(bool busy, const QString &title);
    bool isBusy() const { return !isHidden(); }
    QString text() const;
    QProgressBar *spinner() const { return m_spinner; }

private:
    QPushButton *m_button;
    QProgressBar *m_spinner;
    QLabel *m_text;
};
