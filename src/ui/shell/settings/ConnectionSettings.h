#pragma once

#include <QWidget>

#include <optional>

class AppStore;
class ErrorText;
class QLineEdit;
class QPushButton;

// The form for the service address and the captcha business ID. Each time it is shown it takes
// the store's values; edits live in the form until a save succeeds. Saving is possible only
// while signed out and no store action (a sign-in) runs. Embedded (the settings window) it reports a save by the store's notice and
// stays; in the sign-in screen's sheet it has "取消" and asks to be dismissed after a save.
class ConnectionSettings final : public QWidget {
    Q_OBJECT
public:
    ConnectionSettings(AppStore *store, bool embedded, QWidget *parent = nullptr);

    bool embedded() const { return m_embedded; }
    QLineEdit *apiField() const { return m_api; }
    QLineEdit *captchaField() const { return m_captcha; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *saveButton() const { return m_save; }
    const std::optional<QString> &error() const { return m_error; }

    // Copies the store's values into the fields, dropping unsaved edits.
    void load();
    // The built-in defaults into the fields; nothing is saved.
    void restoreDefaults();
    // Hands the texts as typed to the store; a refusal is shown under the section.
    void save();

    static QString footer();

signals:
    // The sheet showing the form should close (after a save, or "取消").
    void dismissRequested();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setError(std::optional<QString> error);
    void updateSave();

    AppStore *m_store;
    bool m_embedded;
    QLineEdit *m_api;
    QLineEdit *m_captcha;
    ErrorText *m_errorText;
    QPushButton *m_restore;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save;
    std::optional<QString> m_error;
};
