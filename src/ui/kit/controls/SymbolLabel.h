#pragma once

#include "ui/kit/theme/BrandColor.h"

#include <QLabel>

// A system symbol drawn in a Brand colour; it follows a switch of appearance.
class SymbolLabel final : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString &name, BrandColor color, int size, QWidget *parent = nullptr);

    void setSymbol(const QString &name, BrandColor color);
    QString symbol() const { return m_name; }

private:
    QString m_name;
    BrandColor m_color;
    int m_size;
};
