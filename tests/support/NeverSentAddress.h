#pragma once

// A service address where a request never leaves the machine: nothing listens there, or what
// answers speaks plain HTTP where the client expects TLS. It counts the connections it takes.
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

class NeverSentAddress final {
public:
    // The two ways: whether something listens, and the error the client tells.
    struct Way {
        const char *name;
        bool listening;
        QString error;
    };
    static QList<Way> ways()
    {
        return {{"nothing listens", false, QStringLiteral("网络异常（-1004），请稍后重试")},
                {"no TLS there", true, QStringLiteral("网络异常（-1200），请稍后重试")}};
    }
    // The two ways, as rows of a table: "listening" and the error the client tells.
    static void addRows()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("error");
        for (const Way &way : ways())
            QTest::newRow(way.name) << way.listening << way.error;
    }

    explicit NeverSentAddress(bool listening)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++m_connections;
                socket->write("HTTP/1.1 200 OK\r\n\r\n");
            }
        });
        m_url = QUrl(QStringLiteral("https://127.0.0.1:%1/api").arg(m_server.serverPort()));
        if (!listening)
            m_server.close();
    }

    QUrl url() const { return m_url; }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    QUrl m_url;
    int m_connections = 0;
};
