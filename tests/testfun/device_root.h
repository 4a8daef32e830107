// The fixture of the device tests' tests: a temporary device root, the fake kernel in front of it,
// and driver files served by fakes at their rooted paths.
#pragma once

#include "fake_driver_file.h"
#include "fake_kernel.h"
#include "recording_log.h"
#include "temp_dir.h"

#include "platform/devroot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class DeviceRoot : public ::testing::Test {
protected:
    // A fake driver file at `systemPath` ("/proc/batt_config") under the device root.
    std::shared_ptr<fake::FakeDriverFile> driver(const char* systemPath, std::string answer = {})
    {
        auto file = std::make_shared<fake::FakeDriverFile>(std::move(answer));
        kernel.add(devroot::path(systemPath), file);
        return file;
    }

    testsupport::TempDir root;
    testsupport::ScopedEnv rootEnv{"KIOSKER_ROOT", root.path()};
    fake::FakeKernel kernel;
    RecordingLog log;
};
