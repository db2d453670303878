/*
 * Keeps at most one sheet, known by its key. Presenting the same key leaves the open sheet alone,
 * while another key closes it before the new one is built. The onClosed callback runs only when
 * the sheet itself finishes, not when it is replaced or dismissed.
 */
#include "ui/kit/sheets/SheetPresenter.h"

#include "ui/kit/sheets/SheetDialog.h"

SheetPresenter::SheetPresenter(QWidget *host) : QObject(host), m_host(host) {}

SheetPresenter::~SheetPresenter()
{
    if (m_sheet)
        m_sheet->disconnect(this);
}

void SheetPresenter::present(const QString &key, const Factory &build, std::function<void()> onClosed)
{
    if (m_sheet && m_key == key)
        return;
    closeQuietly();
    SheetDialog *sheet = build(m_host);
    if (!sheet)
        return;
    m_sheet = sheet;
    m_key = key;
    m_onClosed = std::move(onClosed);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (sheet != m_sheet)
            return;
        sheet->disconnect(this);
        sheet->deleteLater();
        // Cleared before the callback runs, so that it can present another sheet right away.
        m_sheet = nullptr;
        const std::function<void()> closed = std::exchange(m_onClosed, nullptr);
        if (closed)
            closed();
    });
    sheet->open();
}

void SheetPresenter::dismiss()
{
    closeQuietly();
}

void SheetPresenter::closeQuietly()
{
    m_onClosed = nullptr;
    if (SheetDialog *sheet = m_sheet) {
        m_sheet = nullptr;
        sheet->disconnect(this);
        sheet->hide();
        sheet->deleteLater();
    }
}
