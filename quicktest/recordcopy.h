// The copy of the results record that leaves the device: when the section "report" of
// "config.ini" names a mounted directory with the key "copy_dir" (a USB disk, a network share), the
// lines of each run are appended to "<copy_dir>/<device>.jsonl" whenever the run stops (its list
// gone through or stopped at a failure, the verdict shown) and at the power-off, each time those not
// copied yet, with one write, flushed to storage before
// the quick test goes on; so the copy has every line of the run once, and the power-off line is on
// the disk before "poweroff" runs. <device> is the device's identity with every character but
// letters and digits written as '-' (FAT takes no ':'). A directory that is missing or cannot be
// written is reported once a run, on the screen's log and standard output; its lines wait for the
// run's next end, and the device's own record is not touched.
#pragma once

#include <string>

class Log;

class RecordCopy {
public:
    // The copy of a run of the device `device` into `directory` (as config.ini gives it: an absolute
    // path is the device's, a relative one the working directory's); problems are told to `screen`.
    void start(const std::string& directory, const std::string& device, Log& screen);

    // A line of the run, with its line break.
    void add(const std::string& line);
    // The run stops or powers off: the lines not copied yet go to the copy.
    void copy();

private:
    std::string m_path;     // the copy's file; empty: no copy
    std::string m_pending;  // the lines not copied yet
    Log* m_screen = nullptr;
    bool m_reported = false;  // a failure of this run was reported
};

// The name of a device's copy: its identity with every character but ASCII letters and digits
// written as '-', and ".jsonl".
std::string copyFileName(const std::string& device);
