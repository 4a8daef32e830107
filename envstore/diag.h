// Diagnostics of the store. bootenv reports every failure; kiosker's copy of the store keeps
// only the few lines that its callers have always seen, so the rest goes through env_note().
#pragma once

// printf to standard output when the profile is verbose.
void env_note(const char* format, ...) __attribute__((format(printf, 1, 2)));
// puts when the profile is verbose.
void env_note_line(const char* text);
