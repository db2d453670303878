#pragma once

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QString>

// What GL the web engine chose when it started, from its own start-up report ("GL Type: …" in the
// qt.webenginecontext log): "disabled" when it draws in software. The report is passed on to the
// test log as well.
namespace WebEngineGLType {

namespace detail {
inline QString &reported()
{
    static QString type;
    return type;
}
inline QtMessageHandler &next()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}
inline void listener(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QRegularExpression line(QStringLiteral("GL Type: (\\S+)"));
    if (qstrcmp(context.category, "qt.webenginecontext") == 0) {
        const QRegularExpressionMatch match = line.match(message);
        if (match.hasMatch())
            reported() = match.captured(1);
    }
    if (next())
        next()(type, context, message);
}
} // namespace detail

// Starts listening; call before the engine starts (before the first web view), after the test
// log is set up (in initTestCase), so the report still reaches it.
inline void listen()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=true"));
    detail::next() = qInstallMessageHandler(detail::listener);
}

// Empty until the engine has started.
inline QString reported()
{
    return detail::reported();
}

} // namespace WebEngineGLType
