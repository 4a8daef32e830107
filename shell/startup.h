// kiosker's start and stop: the startup type picks the screen; the runtime, the application object
// and the loop come up and go down in a fixed order.
#pragma once

int kioskerMain(int argc, char** argv);
