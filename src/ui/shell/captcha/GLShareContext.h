#pragma once

// The web engine draws through a GL context shared with the application's. It expects that context
// to exist before it loads; made at start, it would load the GL stack for every user, so it is
// made right before the captcha module (which brings the engine) loads.
namespace GLShareContext {

// Sets up the application's shared GL context. Does nothing when one exists. Where none can be
// made (no GL on the platform or display) an invalid one is set all the same, and the engine, which
// needs one to ask, draws in software.
void ensure();

} // namespace GLShareContext
