#pragma once

#include "core/JSON.h"
#include "store/Route.h"
#include "ui/kit/page/DetailPageScaffold.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class ActionButton;
class ErrorText;
class GenerationSheet;
class PageContext;
class PageLifecycle;
class PageModel;
class QLabel;
class QPushButton;
class SecondaryButton;
class SheetPresenter;
class StoryboardCreateTab;
class StoryboardDraft;
class StoryboardVersions;
class SurfaceCard;

// The page of one storyboard of an episode: its task banner, heading, the "制作" and "版本记录"
// tabs, and the bottom bar that opens the generation sheet from the page's draft and moves on to
// the next storyboard. It loads through its page model and writes only through the store.
class StoryboardView final : public QWidget {
    Q_OBJECT
public:
    // `pollInterval`: the pause between status refreshes while work runs.
    StoryboardView(PageContext &context, Route route, QWidget *parent = nullptr,
                   std::chrono::milliseconds pollInterval = std::chrono::milliseconds(8000));
    ~StoryboardView() override;

    const Route &route() const { return m_route; }
    PageModel *model() const { return m_model; }
    PageLifecycle *lifecycle() const { return m_lifecycle; }
    StoryboardDraft *draft() const { return m_draft; }
    SheetPresenter *presenter() const { return m_presenter; }
    // The generation sheet while it is shown.
    GenerationSheet *generationSheet() const;
    QString tab() const { return m_tab; }
    void setTab(const QString &tab);

    // Opens the generation sheet, as the primary button does.
    void openGeneration();
    // Opens the reference chooser, as its button does.
    void chooseReferences();

private:
    void render();
    void reload();
    void dataChanged();
    void resetDraftIfUntouched();
    void submit(JSON body, JSON data);
    void referenceEdit(const QString &prompt, const QList<JSON> &references);
    void materialsChosen(const QStringList &chosen);
    void preview(const QString &url, const QString &title);
    void makeMain(const QString &versionID);
    void next();
    std::optional<JSON> currentTask() const;

    PageContext &m_context;
    const Route m_route;
    PageModel *m_model;
    PageLifecycle *m_lifecycle;
    StoryboardDraft *m_draft;
    SheetPresenter *m_presenter;
    QString m_tab = QStringLiteral("create");
    JSON m_seenMaterials;
    DetailPageScaffold m_scaffold;

    SurfaceCard *m_errorCard;
    ErrorText *m_materialsError;
    ErrorText *m_modelsError;
    QPushButton *m_errorReload;
    StoryboardCreateTab *m_create;
    StoryboardVersions *m_versions;
    ActionButton *m_primary;
    SecondaryButton *m_next;
    QLabel *m_last;
    QLabel *m_noModels;
};
