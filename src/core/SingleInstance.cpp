#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// What a later copy says, and what the running copy answers once it has come forward.
constexpr QByteArrayView presentLine = "present\n";
constexpr QByteArrayView presentedLine = "presented\n";
// Another copy's request is one short line; anything longer is not one.
constexpr qint64 longestLine = 64;
// How soon a later copy asks again when the running copy holds the lock but does not listen yet.
constexpr std::chrono::milliseconds askAgainAfter = 50ms;

std::chrono::milliseconds remaining(std::chrono::steady_clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return std::max(left, 0ms);
}

} // namespace

QString SingleInstance::placeFor(const QString &preferenceFile)
{
    // The runtime folder is the user's own (0700); Qt makes one with those rights where none is set.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QByteArray key = QFileInfo(preferenceFile).absoluteFilePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return folder + QStringLiteral("/miravel-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(QString place, QObject *parent)
    : QObject(parent), m_place(std::move(place)), m_lock(m_place + QStringLiteral(".lock"))
{
    // A running copy keeps its lock however long it runs; only a holder that died leaves it stale.
    m_lock.setStaleLockTime(0ms);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::claim(std::chrono::milliseconds patience)
{
    m_giveUpAt = std::chrono::steady_clock::now() + patience;
    QTimer::singleShot(remaining(m_giveUpAt), this, [this] { settle(Outcome::unanswered); });
    QTimer::singleShot(0, this, &SingleInstance::decide);
}

void SingleInstance::decide()
{
    if (m_settled)
        return;
    if (m_place.isEmpty() || m_lock.tryLock(0)) {
        listen();
        settle(Outcome::first);
        return;
    }
    // The folder cannot hold a lock at all: there is no way to meet another copy.
    if (m_lock.error() != QLockFile::LockFailedError) {
        qWarning("Cannot tell whether another copy runs: its lock cannot be taken (error %d)", int(m_lock.error()));
        settle(Outcome::first);
        return;
    }
    ask();
}

void SingleInstance::listen()
{
    if (m_place.isEmpty())
        return;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket left at the place belongs to a copy that died.
    QLocalServer::removeServer(m_place);
    if (!m_server->listen(m_place)) {
        qWarning("Later copies cannot reach this one: %s", qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            answer(socket);
    });
}

void SingleInstance::answer(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that never finishes its line is not kept waiting on.
    QTimer::singleShot(standardPatience, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > longestLine)
                socket->abort();
            return;
        }
        if (QByteArrayView(socket->readLine(longestLine + 1)) == presentLine) {
            emit presentRequested();
            socket->write(presentedLine.data(), presentedLine.size());
        }
        socket->disconnectFromServer();
    });
}

void SingleInstance::ask()
{
    auto *socket = new QLocalSocket(this);
    m_asking = socket;
    connect(socket, &QLocalSocket::connected, socket,
            [socket] { socket->write(presentLine.data(), presentLine.size()); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        if (socket->canReadLine() && QByteArrayView(socket->readLine(longestLine + 1)) == presentedLine)
            settle(Outcome::forwarded);
    });
    // Not listening yet (it has only just taken the lock), or gone (its lock is then stale): look
    // again shortly, while there is time.
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
        socket->deleteLater();
        if (m_settled || m_asking != socket)
            return;
        m_asking = nullptr;
        if (remaining(m_giveUpAt) > askAgainAfter)
            QTimer::singleShot(askAgainAfter, this, &SingleInstance::decide);
    });
    socket->connectToServer(m_place);
}

void SingleInstance::settle(Outcome outcome)
{
    if (m_settled)
        return;
    m_settled = true;
    if (m_asking) {
        m_asking->abort();
        m_asking->deleteLater();
    }
    emit settled(outcome);
}
