// kiosker's start and stop: the startup type picks the screen; the runtime, the application object
// and the loop come up and go down in a fixed order.
#pragma once

#include "quicktest/quicktestwnd.h"

// `quickTestList` builds the quick test's list (startup type 6); none: the program's, from the
// section "function" of "config.ini".
int kioskerMain(int argc, char** argv, TestListBuilder quickTestList = nullptr);
