// The flash driver's boot environment behind the fake kernel, on an MTD character node: the get
// and set requests of either program (kiosker's numbers and bootenv's) answered from a table of
// variables that it keeps, as the driver keeps the environment on flash.
#pragma once

#include "fake_kernel.h"

#include <map>
#include <string>

namespace fake {

class FakeFlashEnv : public FakeDevice {
public:
    // The environment: name -> value.
    std::map<std::string, std::string> vars;

    // Get: a known name answers its value (cut to the record's text field) and its length, an
    // unknown one fails with ENOENT. Set: stores the value, or deletes the name when no value is
    // given. Other requests: ENOTTY.
    int ioctl(int fd, unsigned long request, void* arg) override;
};

}  // namespace fake
