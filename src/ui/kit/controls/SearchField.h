#pragma once

class QLineEdit;
class QString;

// A search field of the kit: prompt as placeholder and accessible name, a magnifier in front
// and a clear button behind, both named for screen readers (the magnifier moves the focus into
// the field).
namespace SearchField {

void setUp(QLineEdit *field, const QString &prompt);

} // namespace SearchField
