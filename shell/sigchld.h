// The process's SIGCHLD handling: the handler reaps the child that ended, logs it, hands its pid to
// the application object that installed it and wakes that object's loop, whose next idle step acts
// on it.
#pragma once

class QorGuiApp;

// Installs the handler for `app`. 0, or -1 (with "install sigchld" and the system error) when it
// cannot be installed.
int installSigChld(QorGuiApp& app);
// Puts back what SIGCHLD did before, if `app` installed the handler; the application object calls
// it when it goes away, so that the handler never reaches a destroyed one.
void uninstallSigChld(QorGuiApp& app);
