// Input record streams: the bytes of an evdev descriptor (here a pipe) read as the device layer reads
// them, decoded by each touch protocol with the state that outlives a read (dropped stretches
// included), keys through the key maps; and the same bytes as the second touch reader's records.
#include "scratch.h"

#include "input/decoder.h"
#include "input/keymap.h"
#include "input/multitouch.h"
#include "input/reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    PointerState state;
    // The first byte picks a screen, zero-sized ones included, and the device's touch protocol.
    static const int s_sides[][2] = {{800, 480}, {0, 0}, {1, 1}, {4096, 4096}};
    state.screenWidth = s_sides[data[0] % 4][0];
    state.screenHeight = s_sides[data[0] % 4][1];
    static const TouchProtocol s_protocols[] = {TouchProtocol::None, TouchProtocol::MultiTouchA,
                                                TouchProtocol::MultiTouchB, TouchProtocol::SingleTouch};
    DeviceState device;
    device.touch = s_protocols[data[0] / 4 % 4];
    ++data;
    --size;
    if (size > 60000) size = 60000;  // within one pipe's buffer

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) std::abort();
    if (size && write(pipeEnds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    close(pipeEnds[1]);

    static KeyMap s_normal, s_shifted;
    static bool s_mapsReady = false;
    if (!s_mapsReady) {
        fillDefaultMap(s_normal);
        fillShiftMap(s_shifted);
        s_mapsReady = true;
    }
    KeyLocks locks;
    std::vector<InputRecord> records;
    std::vector<InputAction> actions;
    while (readRecords(pipeEnds[0], records) == ReadStatus::RECORDS) {
        FUZZ_EXPECT(records.size() <= kMaxRecordsPerRead);
        actions.clear();
        for (size_t done = 0; done < records.size();) {
            done += decodeInput(records.data() + done, records.size() - done, device, state, actions);
            // After a dropped stretch the device reads back as nothing held, nothing touching.
            if (device.resyncNeeded) resyncInput(DeviceSnapshot{}, device, state, actions);
        }
        for (const InputAction& action : actions) {
            if (action.kind == InputAction::KEY) {
                translateKey(s_normal, s_shifted, locks, action.key.code, action.key.value);
            } else if (action.point.fromMouse) {
                FUZZ_EXPECT(action.point.x >= 0 && action.point.x <= state.screenWidth);
                FUZZ_EXPECT(action.point.y >= 0 && action.point.y <= state.screenHeight);
            }
        }
    }
    close(pipeEnds[0]);

    std::vector<MousePoint> points;
    decodeTsRecords(data, size, points);
    FUZZ_EXPECT(points.size() <= size / kTsRecordSize);
    return 0;
}
