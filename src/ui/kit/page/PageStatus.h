#pragma once

#include <QPointer>
#include <QWidget>

class EmptyState;
class ErrorText;
class PageModel;
class PageSource;
class QLabel;
class QProgressBar;

// The top of a route page's content: a spinner before the first load, a failure placeholder
// with "重新加载" when the first load failed, an error row with "重试" when a later reload
// failed, and below that a footnote while status refreshes fail.
class PageStatus final : public QWidget {
    Q_OBJECT
public:
    PageStatus(PageModel *page, PageSource *source, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showState();
    void retry();
    void tint();

    QPointer<PageModel> m_page;
    QPointer<PageSource> m_source;
    QWidget *m_spinnerRow;
    QProgressBar *m_spinner;
    QWidget *m_failure;
    EmptyState *m_failureState;
    QWidget *m_errorRow;
    ErrorText *m_errorText;
    QLabel *m_footnote;
};
