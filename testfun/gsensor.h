// The G-sensor test: the driver runs a self-test when told to and answers whether it passed.
#pragma once

#include "testfun/log.h"

class TestSensor : public TestItem {
public:
    explicit TestSensor(const char* name) : TestItem(name, false) {}
    // Starts the driver's self-test through "/proc/gsensor_config", asks for its answer up to 3
    // times 2 seconds apart (pauses on the layer's clock) and ends the self-test, whatever the
    // outcome. Passed when an answer said so; failed after 3 other answers or without a driver.
    int execute(Log* log) override;
};

// True when the driver's NUL-terminated answer is "test_pass=1" in its first 11 characters.
bool sensorAnswerPassed(const char* answer);
