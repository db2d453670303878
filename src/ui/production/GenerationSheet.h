#pragma once

#include "ui/kit/sheets/SheetDialog.h"
#include "ui/production/GenerationForm.h"

#include <QPointer>

class ChipTabs;
class ElidedLabel;
class GenerationParameters;
class GenerationReferences;
class ImageLoader;
class MediaPicker;
class PanelButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class SheetPresenter;

// The generation form as a sheet: the model card, the tab chips, the waiting line of a running
// reference task, the selected tab and the footer with the confirm button. Everything it shows
// comes from its GenerationForm; it sends nothing itself. While the store's automatic reference
// work runs it cannot be closed at all, and while the store is busy only through "关闭".
class GenerationSheet final : public SheetDialog {
    Q_OBJECT
public:
    GenerationSheet(AppStore *store, ImageLoader *images, GenerationInputs inputs, QWidget *parent = nullptr,
                    GenerationForm::Clock clock = {});

    GenerationForm *form() const { return m_form; }
    SheetPresenter *presenter() const { return m_presenter; }
    MediaPicker *mediaPicker() const { return m_picker; }

    // Esc and other interactive dismissals.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildPromptTab();
    QWidget *scrolling(QWidget *content);
    QWidget *buildFooter();
    void render();
    void orderFocus();
    void renderWaiting();
    void closeByButton();
    void chooseModel();
    void chooseField(const JSON &field);
    void chooseMaterials();

    GenerationForm *m_form;
    ImageLoader *m_images;
    SheetPresenter *m_presenter;
    MediaPicker *m_picker;
    QPushButton *m_close;
    PanelButton *m_modelCard;
    QLabel *m_modelName;
    ChipTabs *m_tabs;
    QLabel *m_waiting;
    QTimer *m_waitingTimer;
    QStackedWidget *m_stack;
    QPlainTextEdit *m_prompt;
    QLabel *m_promptCount;
    GenerationParameters *m_parameters;
    GenerationReferences *m_references;
    ElidedLabel *m_error;
    QPushButton *m_confirm;
};
