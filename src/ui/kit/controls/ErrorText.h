#pragma once

#include <QLabel>

// An error line in the danger colour that the user can select and copy.
class ErrorText final : public QLabel {
    Q_OBJECT
public:
    explicit ErrorText(const QString &text = {}, QWidget *parent = nullptr);
};
