#pragma once

#include "ui/kit/controls/CapsuleLabel.h"

// The label of a service status word on a capsule of its family colour; hidden when the word is
// empty.
class StatusBadge final : public CapsuleLabel {
    Q_OBJECT
public:
    explicit StatusBadge(const QString &value = {}, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    void setValue(const QString &value);

    // danger for failures, green for finished or running-well words, warning for the rest.
    static BrandColor family(const QString &value);

private:
    QString m_value;
    bool m_hiddenWhenEmpty = false;
};
