#pragma once

class PageFactories;

// The projects area's pages: the project list as the area's root, and the project container
// for the routes of a project's episodes, setup and finished videos.
namespace ProjectPages {

void add(PageFactories &pages);

} // namespace ProjectPages
