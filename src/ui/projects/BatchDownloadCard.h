#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppStore;
class QLabel;
class QPushButton;
class StoryboardSaver;

// The card that saves all finished storyboard videos of an episode in one run, with the
// saver's progress and failures.
class BatchDownloadCard final : public QWidget {
    Q_OBJECT
public:
    BatchDownloadCard(AppStore *store, std::shared_ptr<StoryboardSaver> saver, QWidget *parent = nullptr);

    // Whether the episode's list of finished videos can be built.
    void setDownloadable(bool downloadable);

    static QString buttonTitle(int total, int completed, int failed, bool active);
    static bool buttonEnabled(bool downloadable, int total, int completed, bool active, bool busy);

    QPushButton *button() const { return m_button; }
    QLabel *footnote() const { return m_footnote; }
    QLabel *failures() const { return m_failures; }

signals:
    void saveRequested();

private:
    void showState();

    QPointer<AppStore> m_store;
    std::shared_ptr<StoryboardSaver> m_saver;
    bool m_downloadable = false;
    QPushButton *m_button;
    QLabel *m_footnote;
    QLabel *m_failures;
};
