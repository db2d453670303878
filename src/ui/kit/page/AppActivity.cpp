/*
 * Reduces three inputs to one state, in order of precedence: a forced override, the watched
 * window's visibility, then the platform's application state. A change to any of them leads to
 * update(), which works the state out anew and emits stateChanged only when it differs from the
 * stored one.
 */
#include "ui/kit/page/AppActivity.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

AppActivity::AppActivity(QObject *parent) : QObject(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppActivity::update);
    m_state = observed();
}

void AppActivity::setWindow(QWidget *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
    update();
}

void AppActivity::setOverride(std::optional<State> state)
{
    m_override = state;
    update();
}

bool AppActivity::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            // Visibility flags settle after the event; read them once it has been handled.
            QMetaObject::invokeMethod(this, &AppActivity::update, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

AppActivity::State AppActivity::observed() const
{
    if (m_override)
        return *m_override;
    // A destroyed window reads as null through the QPointer and stops counting. A minimised one
    // means background even while the application is active.
    if (m_window && (m_window->isMinimized() || !m_window->isVisible()))
        return State::background;
    if (!qGuiApp)
        return State::active;
    switch (QGuiApplication::applicationState()) {
    case Qt::ApplicationActive:
        return State::active;
    case Qt::ApplicationInactive:
        return State::inactive;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
        return State::background;
    }
    return State::active;
}

void AppActivity::update()
{
    const State state = observed();
    // One change can queue several updates; the later ones find the state equal and stay silent.
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged(state);
}
