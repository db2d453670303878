#pragma once

#include "core/JSON.h"

#include <QWidget>

class ElidedLabel;
class PanelButton;
class QLabel;
class QPushButton;
class SymbolLabel;

// The "制作" tab of a storyboard page: the preview card, the shot content that can be expanded
// and the button that opens the page's own reference chooser.
class StoryboardCreateTab final : public QWidget {
    Q_OBJECT
public:
    explicit StoryboardCreateTab(QWidget *parent = nullptr);

    // `playable`: whether the storyboard has a video to play; `selected`: chosen materials.
    void display(const JSON &data, bool playable, qsizetype selected, bool busy);

    PanelButton *previewCard() const { return m_preview; }
    QPushButton *expandButton() const { return m_expand; }
    PanelButton *referenceChooser() const { return m_chooser; }
    bool expanded() const { return m_expanded; }

signals:
    void previewRequested();
    void chooseReferences();

private:
    void toggleExpanded();

    PanelButton *m_preview;
    SymbolLabel *m_previewSymbol;
    QLabel *m_previewTitle;
    QLabel *m_previewNote;
    QPushButton *m_expand;
    ElidedLabel *m_content;
    PanelButton *m_chooser;
    QLabel *m_chooserNote;
    bool m_expanded = false;
};
