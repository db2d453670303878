#pragma once

// A one-line field as a screen reader or a dictation tool reads and writes it. Qt's own reading
// loops for ever when asked for the word or sentence at the end of its text, answers an edit at a
// far offset by padding the text with spaces up to it, and sets text through the bridge without
// the field ever telling that it was edited, so a form saved what the user had typed before. This
// one answers every text question from one pass over the text, keeps every offset inside it, and
// writes as typing does: through the field's own editing, with its length limit, validator, undo
// and edit signals, and only while the field is enabled and writable.
namespace AccessibleLineField {

// After the application object exists, so that it is asked before Qt's own readings.
void installForAll();

} // namespace AccessibleLineField
