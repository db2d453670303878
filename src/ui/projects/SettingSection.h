#pragma once

#include <QPointer>
#include <QWidget>

class AppStore;
class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;

// One card of the project's creative settings: its title with an edit button, and its text,
// held to five lines until the user expands a text longer than 100 characters.
class SettingSection final : public QWidget {
    Q_OBJECT
public:
    SettingSection(AppStore *store, const QString &title, const QString &content, QWidget *parent = nullptr);

    void setContent(const QString &content);
    QString content() const;
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    QToolButton *editButton() const { return m_edit; }
    QPushButton *expandButton() const { return m_expand; }

    // Whether a text is long enough to offer the expansion.
    static bool isLong(const QString &content);

signals:
    void editRequested();

protected:

private:
    void showContent();

    QPointer<AppStore> m_store;
    ElidedLabel *m_content;
    QToolButton *m_edit;
    QPushButton *m_expand;
    bool m_expanded = false;
};
