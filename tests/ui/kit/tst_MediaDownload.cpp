#include "support/TestEnvironment.h"

#include "ui/kit/media/MediaDownload.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

class TestMediaDownload final : public QObject {
    Q_OBJECT

private slots:
    // Saving several files at once opens one connection pool, not one per file.
    void downloadsShareOnePlainNetworkAccess()
    {
        QTemporaryDir folder;
        MediaDownload first(QUrl(QStringLiteral("https://127.0.0.1:9/a.png")), folder.path());
        MediaDownload second(QUrl(QStringLiteral("https://127.0.0.1:9/b.png")), folder.path());
        QVERIFY(first.start());
        QVERIFY(second.start());
        QVERIFY(first.reply()->manager());
        QCOMPARE(first.reply()->manager(), second.reply()->manager());
        // Plain: nothing of a session travels with a medium.
        QVERIFY(!first.reply()->request().hasRawHeader("Authorization"));
    }

    // A temporary file that cannot be made is reported by its reason, not by its name pattern.
    void aFileThatCannotBeMadeGivesItsReason()
    {
        QTemporaryDir folder;
        MediaDownload download(QUrl(QStringLiteral("https://127.0.0.1:9/a.png")), folder.path() + QStringLiteral("/missing"));
        QVERIFY(!download.start());
        QVERIFY(!download.fileError().isEmpty());
        QVERIFY2(!download.fileError().contains(QStringLiteral("XXXXXX")), qPrintable(download.fileError()));
        QVERIFY(!download.reply());
    }
};

MIRAVEL_TEST_MAIN(TestMediaDownload, QApplication)
#include "tst_MediaDownload.moc"
