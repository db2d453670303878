#pragma once

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;

// Whether the application is in front, behind another application, or out of sight (main window
// minimised or hidden, application hidden or suspended). Pages stop their background work in the
// last case. One instance, owned by the composition root; tests force a state with setOverride.
class AppActivity final : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
public:
    enum class State { active, inactive, background };
    Q_ENUM(State)

    explicit AppActivity(QObject *parent = nullptr);

    // The window whose visibility counts; without one only the application state does.
    void setWindow(QWidget *window);
    State state() const { return m_state; }
    bool isBackground() const { return m_state == State::background; }
    // Replaces what the platform reports until cleared with std::nullopt.
    void setOverride(std::optional<State> state);

signals:
    void stateChanged(AppActivity::State state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    State observed() const;
    void update();

    QPointer<QWidget> m_window;
    std::optional<State> m_override;
    State m_state = State::active;
};
