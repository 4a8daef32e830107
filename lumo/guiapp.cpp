/*
 * Runs the application's event loop on the message loop, desktop and screen reached through
 * GuiRT::instance(), which must exist before a step is taken. Each step delivers the messages
 * queued at its start, fires due timers, repaints what is invalid, flushes the screen and then
 * polls. run() repeats steps until exit() sets a flag; runUntilIdle() repeats them without waiting
 * until one finds nothing to do.
 */
#include "lumo/guiapp.h"

#include "lumo/clock.h"
#include "lumo/desktop.h"
#include "lumo/guirt.h"
#include "lumo/msgloop.h"
#include "lumo/screen.h"
#include "lumo/wnd.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
GuiApp* s_app = nullptr;
}

GuiApp* theGuiApp() { return s_app; }

GuiApp::GuiApp() { s_app = this; }

GuiApp::~GuiApp()
{
    term();
    // A GuiApp made later has taken the pointer over, and must not lose it when this one goes.
    if (s_app == this) s_app = nullptr;
}

int GuiApp::init(const char* name)
{
    if (!GuiRT::instance() || !GuiRT::instance()->isUp()) return -1;
    m_name = name ? name : "";
    return 0;
}

void GuiApp::term()
{
    // The runtime may already be gone when the destructor gets here, and msgLoop() would then
    // dereference null.
    if (GuiRT::instance()) msgLoop().dropMessages([](const LUMOMessage&) { return true; });
}

int GuiApp::run()
{
    m_exitRequested = false;
    while (!m_exitRequested) step(true);
    return m_exitCode;
}

void GuiApp::exit(int code)
{
    m_exitRequested = true;
    m_exitCode = code;
    // Ends a wait in pollOnce, so that run() gets to see the flag; the step under way still
    // finishes.
    msgLoop().wakeup();
}

int GuiApp::addMsg(const LUMOMessage& msg) { return queueMessage(msg); }

size_t GuiApp::queuedMessages() { return msgLoop().queuedMessages(); }

WndBase* GuiApp::getWndById(int id) { return GuiRT::instance()->desktop().findById(id); }

bool GuiApp::isWindow(const WndBase* wnd) { return wnd && GuiRT::instance()->desktop().contains(wnd); }

WndBase* GuiApp::getTopWnd() { return GuiRT::instance()->desktop().topWindow(); }

MsgLoop& GuiApp::msgLoop() { return GuiRT::instance()->msgLoop(); }

int GuiApp::onIdle() { return 0; }

int GuiApp::filterMsg(LUMOMessage&) { return 0; }

void GuiApp::dispatch(LUMOMessage& msg)
{
    // The filter comes before the routing, so it can change the message or its target; a nonzero
    // result stops delivery, but the text is still freed below.
    if (!filterMsg(msg)) {
        Desktop& desktop = GuiRT::instance()->desktop();
        if (!msg.target) {
            if (msg.id == MSG_KEYDOWN || msg.id == MSG_KEYUP)
                msg.target = desktop.keyTarget();
            else if (msg.id == MSG_POINTER)
                msg.target =
                    desktop.pointerTarget(pointX(msg.param1), pointY(msg.param1), static_cast<unsigned>(msg.param2));
        }
        if (msg.target && !msg.target->isDestroyed()) msg.target->handleMessage(msg);
    }
    std::free(msg.text);  // null when a handler took it
}

bool GuiApp::step(bool mayWait)
{
    GuiRT& rt = *GuiRT::instance();
    MsgLoop& loop = rt.msgLoop();
    Desktop& desktop = rt.desktop();
    bool worked = false;

    // Messages queued while these are delivered wait for the next step.
    LUMOMessage msg;
    for (size_t count = loop.queuedMessages(); count > 0 && loop.takeMessage(msg); --count) {
        dispatch(msg);
        worked = true;
    }
    desktop.deletePending();
    if (loop.fireDueTimers() > 0) worked = true;
    desktop.deletePending();
    if (desktop.hasInvalid()) {
        desktop.paint();
        worked = true;
    }
    rt.screen().flush();
    // After the paint: a snapshot shows what the messages read so far have made of the screen.
    if (rt.takeRequestedSnapshot()) worked = true;
    if (int signal = rt.takeEndSignal()) {
        exit(128 + signal);  // as a shell reports a program that a signal ended
        worked = true;
    }

    // An exit request counts as pending, so that one made by onIdle or by a signal keeps the poll
    // below from waiting.
    auto pending = [&] { return loop.queuedMessages() > 0 || loop.hasDueTimers() || desktop.hasInvalid() || m_exitRequested; };
    if (!pending()) {
        onIdle();
        if (pending()) worked = true;
    }
    int timeout = 0;
    // With a clock that does not advance by itself, waiting would bring no timer nearer, so the
    // poll returns at once.
    if (mayWait && !pending() && lumo::clock().advancesByItself()) timeout = loop.msUntilNextTimer();
    if (loop.pollOnce(timeout) > 0) worked = true;
    return worked;
}

bool GuiApp::runUntilIdle(int maxSteps)
{
    for (int i = 0; i < maxSteps; ++i)
        if (!step(false)) return true;
    std::printf("[GuiApp] the loop is still busy after %d steps\n", maxSteps);
    return false;
}
