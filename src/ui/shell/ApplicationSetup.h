#pragma once

#include <memory>

class QApplication;

// The one way the process makes its application object: what must hold before it exists, and the
// names it carries. main() and every test or benchmark that starts the application come through
// here, so nothing starts the application in a way the binary does not.
namespace ApplicationSetup {

std::unique_ptr<QApplication> create(int &argc, char **argv);

} // namespace ApplicationSetup
