// The options that every program of the system knows, read from its first argument: "--help"
// prints the usage, "--version" the program's name and version, both to standard output with
// status 0; any other argument that starts with "--" is an option the program does not know: the
// usage goes to standard error with status 2. Nothing else is an option, so that a startup type, a
// command or a value keeps its meaning.
#pragma once

// -1 when the first argument is no option (or there is none): the program goes on. Otherwise the
// option has been answered and the result is the program's exit status.
int answerProgramOptions(int argc, char** argv, const char* program, const char* usage);
