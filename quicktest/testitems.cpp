#include "quicktest/testitems.h"

#include "calibration/touchtest.h"
#include "input/inputitems.h"
#include "lumo/inifile.h"
#include "quicktest/config.h"
#include "quicktest/texts.h"
#include "testfun/audio.h"
#include "testfun/camera.h"
#include "testfun/gsensor.h"
#include "testfun/lcd.h"
#include "testfun/network.h"
#include "testfun/power.h"
#include "testfun/storage.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSection = "function";

// Shared by the whole process and not restarted by a new list: the first five items get outcomes
// 0, 1, 2, 0, 1, and a second list begins with 5 % 3 = 2 unless resetCounter is called in between.
int s_demoCounter = 0;

// Gives each class a plain function of the same signature, which a constructor cannot be, so that
// the table can store its address.
template <class Item>
TestItem* makeItem(const char* name)
{
    return new Item(name);
}

// The table of test classes: which key of [function] enables which test, in the order of the run.
const TestClassRow s_testClasses[] = {
    {"test_mouse", TXT_NAME_MOUSE, makeItem<MouseItem>},
    {"test_nandflash", TXT_NAME_NANDFLASH, makeItem<TestNandFlash>},
    {"test_USBDisk", TXT_NAME_USBDISK, makeItem<TestUdisk>},
    {"test_wifi", TXT_NAME_WIFI, makeItem<TestWIFI>},
    {"test_calts", TXT_NAME_CALTS, makeItem<TestTouchScreen>},
    {"test_ethernet", TXT_NAME_ETHERNET, makeItem<TestNetWork>},
    {"test_camera", TXT_NAME_CAMERA, makeItem<TestCamera>},
    {"test_lcd", TXT_NAME_LCD, makeItem<TestLCD>},
    {"test_audio", TXT_NAME_AUDIO, makeItem<TestAUDIO>},
    {"test_motor", TXT_NAME_MOTOR, makeItem<TestMotor>},
    {"test_sensor", TXT_NAME_SENSOR, makeItem<TestSensor>},
    {"test_charge", TXT_NAME_CHARGE, makeItem<TestBattery>},
    {"test_keypress", TXT_NAME_KEYPRESS, makeItem<InputItem>},
};

}  // namespace

demoTestItem::demoTestItem(const char* name) : TestItem(name, false), m_outcome(s_demoCounter++ % 3) {}

int demoTestItem::execute(Log* log)
{
    log->Message("Test: %s", getName());
    log->Message("Test: waiting %s", getName());
    log->Message("Test: waiting0 ....%s", getName());
    return m_outcome;
}

void demoTestItem::resetCounter() { s_demoCounter = 0; }

TestClassTable testClassTable() { return {s_testClasses, std::size(s_testClasses)}; }

namespace {

// Whether the run starts with the demonstration items: unless "demo_items" of [autorun] says 0.
bool wantsDemoItems(const IniFile& ini)
{
    char value[2] = {};
    if (ini.readString(QUICKTEST_AUTORUN_SECTION, "demo_items", value, sizeof value) != 0 || value[0] == '\0') return true;
    return readConfigNumber(ini, QUICKTEST_AUTORUN_SECTION, "demo_items") != 0;
}

}  // namespace

void initTestItems(TestList& list, TestClassTable table)
{
    IniFile ini;
    if (ini.open(QUICKTEST_CONFIG_FILE) != 0) {
        std::printf("[Error] open %s fails.\n", QUICKTEST_CONFIG_FILE);
        return;
    }
    if (wantsDemoItems(ini)) {
        int position = 0;
        for (const char* name : {"test1", "test2", "test2", "test3", "test4"})
            list.add(new demoTestItem(name), "demo" + std::to_string(++position));
    }
    for (size_t i = 0; i < table.count; ++i) {
        const TestClassRow& row = table.rows[i];
        if (row.make && readConfigNumber(ini, kSection, row.key) != 0) list.add(row.make(row.name), row.key);
    }
    ini.close();
}

void initTestItems(TestList& list) { initTestItems(list, testClassTable()); }
