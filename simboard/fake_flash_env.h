// The flash driver's boot environment behind the fake kernel, on an MTD character node: the get
// and set requests of either program (kiosker's numbers and bootenv's) answered from a table of
// variables that it keeps, as the driver keeps the environment on flash. Every request is recorded
// as the program passed it.
#pragma once

#include "fake_kernel.h"

#include "envstore/kernelstore.h"

#include <map>
#include <string>
#include <vector>

namespace fake {

class FakeFlashEnv : public FakeDevice {
public:
    struct Request {
        unsigned long number;
        EnvRequest record;
    };

    // The environment: name -> value.
    std::map<std::string, std::string> vars;

    // Get: a known name answers its value (cut to the record's text field) and its length, an
    // unknown one fails with ENOENT. Set: stores the value, or deletes the name when no value is
    // given (ENOENT when there is no such name). Other requests: ENOTTY.
    int ioctl(int fd, unsigned long request, void* arg) override;

    // Every request fails with `error` from now on (0: they are answered again).
    void refuse(int error) { m_refusal = error; }
    const std::vector<Request>& requests() const { return m_requests; }

private:
    int m_refusal = 0;
    std::vector<Request> m_requests;
};

}  // namespace fake
