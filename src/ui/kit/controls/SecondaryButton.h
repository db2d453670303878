#pragma once

#include <QPushButton>

class SymbolLabel;

// The outlined secondary button, optionally ended by a symbol after its label (an arrow to what
// comes next). Connect to clicked() for its action.
class SecondaryButton final : public QPushButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString &title, bool fullWidth = false, QWidget *parent = nullptr);

    // Ends the button with `symbol`, a clear space after the label. The space and the symbol grow
    // with the text, as the label and the capsule do; the symbol is muted while the button is
    // disabled, as the label is.
    void setTrailingSymbol(const QString &symbol);

protected:
    void changeEvent(QEvent *event) override;

private:
    void tintTrailingSymbol();

    SymbolLabel *m_trailing = nullptr;
};
