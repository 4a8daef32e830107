// The power tests: the battery driver names the supply and the vibration motor is switched on.
// Neither can see the outcome; both hand a working device to the operator.
#pragma once

#include "testfun/log.h"

class TestBattery : public TestItem {
public:
    explicit TestBattery(const char* name) : TestItem(name, false) {}
    // Logs the supply that "/proc/batt_config" reports and asks the operator (also stored as the
    // result, 2); no known supply or no driver: failed.
    int execute(Log* log) override;
};

class TestMotor : public TestItem {
public:
    explicit TestMotor(const char* name) : TestItem(name, false) {}
    // Switches the motor on (its timer gets 5, twice) and asks the operator; no driver: failed.
    int execute(Log* log) override;
};

// Supply values of the battery driver.
enum SupplyPower : int { SUPPLY_UNKNOWN = 0, SUPPLY_BATTERY = 1, SUPPLY_EXTERNAL = 2 };

// The supply value of the battery driver's NUL-terminated answer "supply_power=<n>"; 0 when the
// answer does not have that form.
int parseSupplyPower(const char* answer);
