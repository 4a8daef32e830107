// The touch driver's node served by the fake driver under a temporary device root. The kept
// descriptor is closed before the fake kernel goes, so that no test hands the next one a stale one.
#pragma once

#include "fake_kernel.h"
#include "fake_ts.h"
#include "temp_dir.h"

#include "calibration/touchdev.h"
#include "platform/devroot.h"

#include <memory>

struct TouchDriverNode {
    TouchDriverNode() { kernel.add(devroot::path(TS_DEVICE_PATH), driver); }
    ~TouchDriverNode() { pointerCalibrationClose(); }

    // The driver is unloaded: opens fail, the kept descriptor is dead.
    void unplug() { kernel.unplug(devroot::path(TS_DEVICE_PATH)); }
    // It is loaded again, as a new driver.
    void replug()
    {
        driver = std::make_shared<fake::FakeTouchDriver>();
        kernel.add(devroot::path(TS_DEVICE_PATH), driver);
    }

    testsupport::DeviceRoot root;
    fake::FakeKernel kernel;
    std::shared_ptr<fake::FakeTouchDriver> driver = std::make_shared<fake::FakeTouchDriver>();
};
