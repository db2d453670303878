#pragma once

#include "core/JSON.h"
#include "core/LocalFile.h"
#include "core/MediaKind.h"
#include "store/Route.h"
#include "ui/kit/page/DetailPageScaffold.h"


#include <memory>
#include <QWidget>

#include <chrono>

class ActionButton;
class EmptyState;
class MaterialVersionCard;
class MediaPicker;
class PageContext;
class PageLifecycle;
class PageModel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SheetPresenter;
class ThumbnailButton;
class GenerationSheet;
class KeyedRows;

// The page of one reference material: its current picture with an upload of the user's own, its
// description and prompt, its versions with the choice of the one in use, and the bottom button
// that generates a new picture through the generation sheet.
class MaterialDetailView final : public QWidget {
    Q_OBJECT
public:
    MaterialDetailView(PageContext &context, Route route, QWidget *parent = nullptr,
                       std::chrono::milliseconds pollInterval = std::chrono::milliseconds(8000));
    ~MaterialDetailView() override;

    PageModel *model() const { return m_model; }
    SheetPresenter *presenter() const { return m_presenter; }
    MediaPicker *mediaPicker() const { return m_picker; }
    GenerationSheet *generationSheet() const;
    MaterialVersionCard *versionCard(const QString &id) const;
    void setTab(const QString &tab);
    void openGeneration();

    // A picked picture: uploaded and made the material's picture, or dropped while the store is
    // busy.
    void picked(MediaKind kind, const LocalFile &file);

private:
    void render();
    void renderVersions(const JSON &data);
    void reload();
    void submit(JSON body, JSON data);
    void makeMain(const QString &versionID);
    void preview(const QString &url, const QString &title);

    PageContext &m_context;
    const Route m_route;
    PageModel *m_model;
    PageLifecycle *m_lifecycle;
    SheetPresenter *m_presenter;
    MediaPicker *m_picker;
    QString m_tab = QStringLiteral("detail");
    DetailPageScaffold m_scaffold;

    QWidget *m_details;
    ThumbnailButton *m_picture;
    QPushButton *m_upload = nullptr;
    QLabel *m_description;
    QLabel *m_prompt;
    QWidget *m_versions;
    QVBoxLayout *m_versionsLayout;
    EmptyState *m_versionsEmpty;
    std::unique_ptr<KeyedRows> m_cards;
    ActionButton *m_primary;
};
