#pragma once

#include "core/JSON.h"
#include "core/MediaKind.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class GenerationForm;
class ImageLoader;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SurfaceCard;

// The references tab of the generation sheet: the automatic extraction and association (when
// the page offers them), their notice, one card per media type with its upload button and its
// entries, and the project-material button.
class GenerationReferences final : public QWidget {
    Q_OBJECT
public:
    GenerationReferences(GenerationForm *form, ImageLoader *images, QWidget *parent = nullptr);

    void refresh();
    // Its buttons from top to bottom.
    QList<QWidget *> focusStops() const;

signals:
    void uploadRequested(MediaKind kind);
    void materialsRequested();

private:
    struct Section {
        QString type;
        MediaKind kind;
        SurfaceCard *card;
        QLabel *heading;
        QPushButton *upload;
        QLabel *unsupported;
        QVBoxLayout *entries;
        QList<QPushButton *> removers;
    };
    void addSection(MediaKind kind);
    void rebuildEntries(Section &section);

    QPointer<GenerationForm> m_form;
    ImageLoader *m_images;
    QVBoxLayout *m_layout;
    QPushButton *m_extract = nullptr;
    QPushButton *m_associate = nullptr;
    QLabel *m_notice;
    QList<Section> m_sections;
    QPushButton *m_materials = nullptr;
    QList<JSON> m_shownReferences;
    bool m_built = false;
};
