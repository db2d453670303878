#pragma once

class PageFactories;

// The projects area's pages: the project list as the area's root, the project container for the
// routes of a project's episodes, setup and finished videos, and the episode workspace.
namespace ProjectPages {

void add(PageFactories &pages);

} // namespace ProjectPages
