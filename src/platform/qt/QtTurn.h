#pragma once

#include <functional>

class QObject;

namespace platform::qtbackend {

// Work that waits for the end of what the program is doing now (several changes to a window
// made by one handler become one update). Outside a TurnScope it runs from the event loop's
// next round; inside one it runs when the scope ends, without a round of the event loop.
// Nothing runs once its context object is gone.
void runAtEndOfTurn(QObject* context, std::function<void()> work);

// Marks a stretch of program code (the handlers of one pointer movement) whose deferred work
// runs at its end. Scopes may nest; the outermost one runs the work.
class TurnScope {
public:
    TurnScope();
    ~TurnScope();
    TurnScope(const TurnScope&) = delete;
    TurnScope& operator=(const TurnScope&) = delete;
};

} // namespace platform::qtbackend
