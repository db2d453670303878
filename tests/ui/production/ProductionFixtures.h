#pragma once

// Small fixtures shared by the production tests: a signed-in store with a workspace, the answers
// of an upload, a picked file and a switch that holds the store busy.

#include "support/RunSync.h"
#include "support/StoreFixture.h"

#include "core/LocalFile.h"
#include "ui/production/GenerationForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QTimer>

namespace ProductionFixtures {

// The form's inputs with the models, the prompt and the references; the rest at its defaults.
inline GenerationInputs formInputs(QList<JSON> models = {}, QString prompt = {}, QList<JSON> references = {})
{
    GenerationInputs inputs;
    inputs.models = std::move(models);
    inputs.initialPrompt = std::move(prompt);
    inputs.initialReferences = std::move(references);
    return inputs;
}

// Signs in (the fixture must be built with a token) and selects the workspace "t1".
inline void selectWorkspace(StoreFixture &fixture)
{
    fixture.answerWorkspaceLoads();
    fixture.service().enqueue("GET", QStringLiteral("team/list"),
                              FakeReply::envelope(JSON::object({{"list", JSON::array({JSON::object({{"id", "t1"}})})}})));
    runSync(fixture.store().reloadTeams());
}

// Upload signing and storage answer; the uploaded address is "https://cdn.example.com/a/b.png".
inline void answerUploads(FakeService &service)
{
    const JSON signature = JSON::object({{"signedUrl", service.url(QStringLiteral("/bucket/a/b.png?sig=1"))},
                                         {"host", "https://cdn.example.com/"},
                                         {"objectKey", "a/b.png"}});
    service.on("GET", QStringLiteral("upload/public-token"), FakeReply::envelope(signature));
    service.on("PUT", QStringLiteral("/bucket/a/b.png"), FakeReply::raw(QByteArray(), 200));
}

inline QString uploadedAddress()
{
    return QStringLiteral("https://cdn.example.com/a/b.png");
}

// A picked file's private copy, in its own folder as the picker makes it.
inline LocalFile pickedImage()
{
    const QString path = QDir(LocalFile::temporaryDirectory()).filePath(QStringLiteral("pic.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("png") != 3)
        qFatal("cannot write the test file");
    return LocalFile(QUrl::fromLocalFile(path), QStringLiteral("pic.png"), QStringLiteral("image/png"));
}

inline bool folderExists(const LocalFile &file)
{
    return QFileInfo(file.path()).dir().exists();
}

// Holds the store busy with a write that ends when the gate's object name is set.
// Polls rather than awaiting objectNameChanged: a private signal's argument trips UBSan in QCoro.
inline QCoro::Task<void> waitForGate(QPointer<QObject> gate)
{
    while (gate && gate->objectName().isEmpty()) {
        QTimer tick;
        tick.start(std::chrono::milliseconds(5));
        co_await tick;
    }
}

inline void holdBusy(AppStore &store, QObject &gate)
{
    const QPointer<QObject> pointer(&gate);
    store.write([pointer] { return waitForGate(pointer); });
}

inline void release(QObject &gate)
{
    gate.setObjectName(QStringLiteral("open"));
}

// Runs the event loop, deferred deletions included, until the object is gone.
inline bool waitForDeletion(const QPointer<QObject> &object)
{
    return StoreFixture::waitFor([&object] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

} // namespace ProductionFixtures
