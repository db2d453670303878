#pragma once

// The web engine draws through a GL context shared with the application's. It expects that context
// to exist before it loads; made at start, it would load the GL stack for every user, so it is
// made right before the captcha module (which brings the engine) loads.
namespace GLShareContext {

// Makes the application's shared GL context where the platform can make one. Does nothing when
// one exists; where none can be made (no GL on the platform) the engine draws in software.
void ensure();

} // namespace GLShareContext
