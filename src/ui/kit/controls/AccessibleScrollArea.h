#pragma once

// Qt reads a scroll area as its view plus the containers of the scroll bars shown at the moment,
// but answers a request for a part by index without checking it: a reader that counted the parts
// before a bar went away (the page covered by the next one, hidden, or its content no longer
// overflowing) and asks for the last one reads past them and crashes the application. Installed
// once, as the application starts, this gives every scroll area Qt would read that way one that
// answers such a request with nothing. Scroll areas Qt reads otherwise (text editors, item views)
// keep their readings, which check the index.
namespace AccessibleScrollArea {

// After the application object exists, so that it is asked before Qt's own readings.
void installForAll();

} // namespace AccessibleScrollArea
