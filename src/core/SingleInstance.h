#pragma once

#include <QLockFile>
#include <QLocalServer>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

class QLocalSocket;

// One running copy per desktop user and preference file. The first copy holds a lock next to a
// local socket, both in the user's private runtime folder; a later copy finds the lock held, asks
// the running copy through the socket to come forward, and is told to go once it has. A lock whose
// holder died is taken over, and the socket it left is replaced. Nothing here reads or writes the
// preferences: a copy that goes has touched nothing.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        first,      // this copy runs; later ones come to it
        forwarded,  // another copy runs and has come forward: this one ends
        unanswered, // another copy holds the lock but did not answer in time: this one runs alone
    };
    Q_ENUM(Outcome)

    // How long a later copy waits for the running one, before any window of its own shows.
    static constexpr std::chrono::milliseconds standardPatience{2000};

    // Where copies using that preference file meet: a socket path in the runtime folder, named
    // after a hash of the file's path, so copies with other folders (tests, other users) never meet.
    static QString placeFor(const QString &preferenceFile);

    explicit SingleInstance(QString place, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Finds out which copy this is; settled() follows once, always from the event loop.
    void claim(std::chrono::milliseconds patience = standardPatience);

    bool isListening() const { return m_server && m_server->isListening(); }

signals:
    void settled(SingleInstance::Outcome outcome);
    // A later copy asked this one to come forward.
    void presentRequested();

private:
    void decide();
    void listen();
    void ask();
    void answer(QLocalSocket *socket);
    void settle(Outcome outcome);

    QString m_place;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QLocalSocket> m_asking;
    std::chrono::steady_clock::time_point m_giveUpAt;
    bool m_settled = false;
};
