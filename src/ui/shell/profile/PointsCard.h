#pragma once

#include "core/JSON.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class ErrorText;
class PointsAmountLabel;
class QLabel;
class QProgressBar;
class QToolButton;

// The points of the selected workspace: the available balance in large type, the frozen and the
// upgrade-locked balances, the workspace's name and the nearest expiry of the balance entries
// that still hold points. A view over its inputs only: it sends nothing, and its refresh button
// calls the action it was given.
class PointsCard final : public QFrame {
    Q_OBJECT
public:
    struct Inputs {
        JSON points = JSON::object();
        QString space;
        std::optional<QString> error;
        bool loading = false;
    };

    explicit PointsCard(std::function<void()> refresh, QWidget *parent = nullptr);

    // "最近到期 · …" for the smallest day count among the entries still holding points; none
    // without such an entry.
    static std::optional<QString> expiryText(const JSON &points);

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    PointsAmountLabel *amount() const { return m_amount; }
    QString frozenText() const;
    QString lockedText() const;
    // Empty while no error shows.
    QString errorText() const;
    // Empty while no expiry shows.
    QString expiry() const;
    QString spaceText() const;
    QToolButton *refreshButton() const { return m_refresh; }
    bool spinning() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(const Inputs &inputs);
    void tintSpinner();

    std::function<void()> m_refreshAction;
    Inputs m_inputs;
    QLabel *m_sparkles;
    QToolButton *m_refresh;
    QProgressBar *m_spinner;
    PointsAmountLabel *m_amount;
    ErrorText *m_error;
    QWidget *m_details;
    QLabel *m_frozen;
    QLabel *m_locked;
    QLabel *m_spaceIcon;
    QLabel *m_space;
    QLabel *m_expiry;
};
