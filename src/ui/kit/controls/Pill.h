#pragma once

#include "ui/kit/controls/CapsuleLabel.h"

// A small medium-weight caption on a tinted capsule of the given colour.
class Pill final : public CapsuleLabel {
    Q_OBJECT
public:
    explicit Pill(const QString &text, BrandColor color, QWidget *parent = nullptr);

    using CapsuleLabel::setColor;
    using CapsuleLabel::setText;
};
