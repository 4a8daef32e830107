// Reading widgets off the screen: where a colour lies (pixels.h), and snapshots kept for a person
// to look at.
#pragma once

#include "pixels.h"

#include "lumo/bitmap.h"
#include "lumo/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

namespace testsupport {

// Writes the screen to <build>/tests/widgets/snapshots/<name>.png, where it stays after the test.
inline void keepSnapshot(const Bitmap& frame, const std::string& name)
{
    const std::string dir = KIOSKER_WIDGET_SNAPSHOTS;
    mkdir(dir.c_str(), 0755);
    EXPECT_EQ(writePng(frame, (dir + "/" + name + ".png").c_str()), 0) << name;
}

}  // namespace testsupport
