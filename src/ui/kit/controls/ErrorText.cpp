/*
 * Sets up a wrapping, selectable label for error messages, entirely in its constructor.
 */
#include "ui/kit/controls/ErrorText.h"

#include "ui/kit/theme/Fonts.h"
#include "ui/kit/theme/Tone.h"

ErrorText::ErrorText(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setFont(Fonts::callout());
    setWordWrap(true);
    // Markup characters inside a message are shown literally.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setCursor(Qt::IBeamCursor);
    Tones::apply(this, Tone::danger);
}
