// The process's SIGCHLD handling: the handler reaps the child that ended, logs it, hands its pid to
// the application object and wakes the loop, whose next idle step acts on it.
#pragma once

// 0, or -1 (with "install sigchld" and the system error) when the handler cannot be installed.
int installSigChld();
