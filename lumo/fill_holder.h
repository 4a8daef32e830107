// A drawing context that holds fills back from the screen's frame (dc.h), as the screen sees it:
// something it has to have written before anything else reaches the frame.
#pragma once

class FillHolder {
public:
    virtual void writeHeldFills() = 0;

protected:
    ~FillHolder() = default;
};
