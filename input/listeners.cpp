#include "input/listeners.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<InputListener*>& listeners()
{
    static std::vector<InputListener*> s_listeners;
    return s_listeners;
}

bool registered(InputListener* listener)
{
    const auto& all = listeners();
    return std::find(all.begin(), all.end(), listener) != all.end();
}

// Each listener that is still registered when its turn comes.
template <class Call>
void toEach(Call call)
{
    const std::vector<InputListener*> now = listeners();
    for (InputListener* listener : now)
        if (registered(listener)) call(*listener);
}

}  // namespace

void addInputListener(InputListener* listener)
{
    if (!registered(listener)) listeners().push_back(listener);
}

void removeInputListener(InputListener* listener)
{
    auto& all = listeners();
    all.erase(std::remove(all.begin(), all.end(), listener), all.end());
}

void announceInput(void (InputListener::*what)())
{
    toEach([what](InputListener& listener) { (listener.*what)(); });
}

void announceKeyReleased(int key)
{
    toEach([key](InputListener& listener) { listener.keyReleased(key); });
}
