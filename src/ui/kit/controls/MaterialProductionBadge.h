#pragma once

#include "core/JSON.h"
#include "ui/kit/theme/BrandColor.h"

#include <QWidget>

#include <optional>

class Pill;
class QProgressBar;

// The compact form of a material's production task on its card: a status pill and, while the
// material is being produced, a progress bar in the pill's colour. setTask updates it in place.
class MaterialProductionBadge final : public QWidget {
    Q_OBJECT
public:
    explicit MaterialProductionBadge(const JSON &task = JSON::object(), QWidget *parent = nullptr);

    const JSON &task() const { return m_task; }
    void setTask(const JSON &task);

    static BrandColor color(const QString &status);
    // The bar's value: only while processing, above 0 and at most 100.
    static std::optional<double> progress(const JSON &task);

protected:
    void changeEvent(QEvent *event) override;

private:
    void tint();

    JSON m_task;
    Pill *m_pill;
    QProgressBar *m_bar;
};
