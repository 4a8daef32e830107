/*
 * Holds the key maps and the lock state, and carries out what translateKey decides from them: lock
 * LEDs first, then the key for the layer, then the announcement of a released key. The maps must
 * be filled before keys arrive, as an empty default map delivers none.
 */
#include "input/keys.h"

#include "input/evdev.h"
#include "input/listeners.h"
#include "input/keymap.h"
#include "lumo/guirt.h"
#include "lumo/inifile.h"

#include <cstdio>

namespace {

// The quick test's configuration, in the working directory.
constexpr const char* kConfigFile = "config.ini";
constexpr const char* kKeypadSection = "keypad";
constexpr size_t kKeypadValueBytes = 64;

KeyMap s_defaultMap{};
KeyMap s_shiftMap{};
KeyLocks s_locks;

void writeLockLeds()
{
    setKeyLed(LED_CAPSL, s_locks.capsLock ? 1 : 0);
    setKeyLed(LED_NUML, s_locks.numLock ? 1 : 0);
}

}  // namespace

int setDefaultMap()
{
    fillDefaultMap(s_defaultMap);
    return 0;
}

int setShiftMap()
{
    fillShiftMap(s_shiftMap);
    return 0;
}

int setCustomizedMap()
{
    IniFile ini;
    if (ini.open(kConfigFile) < 0) return 0;
    for (const KeypadOverride& entry : kKeypadOverrides) {
        char value[kKeypadValueBytes] = {};
        if (ini.readString(kKeypadSection, entry.name, value, sizeof value) != 0 || value[0] == '\0') continue;
        int code = parseKeypadValue(value);
        // Only the default map is changed. A code outside 1 to 510 changes nothing, though the
        // line below still prints it.
        applyKeypadOverride(s_defaultMap, code, entry.key);
        std::printf("[Linux Event] ini \"%s\" = %d\n", entry.name, code);
    }
    return 0;
}

int translateKeyEvent(const KeyInput& key)
{
    KeyStroke stroke = translateKey(s_defaultMap, s_shiftMap, s_locks, key.code, key.value);
    if (stroke.locksChanged) writeLockLeds();
    if (stroke.deliver)
        if (GuiRT* rt = GuiRT::instance()) rt->deliverKeyEvent(stroke.key, stroke.flags);
    if (stroke.released) announceKeyReleased(stroke.released);
    return stroke.result;
}

// Leaves the LEDs alone; eventInit writes them right after this call.
void resetKeyLocks() { s_locks = KeyLocks{}; }
