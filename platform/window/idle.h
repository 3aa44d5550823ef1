// Idle functions: work a thread runs when its queue holds nothing for GetMessage or PeekMessage to
// take, so that what its message handlers left due can start a timer or post a message before the
// thread sleeps.
#pragma once

namespace platform {

// Runs on the calling thread whenever its queue holds nothing to take: in PeekMessage (which
// then looks once more) and in GetMessage before it waits (once per wait). It runs without the
// window services' lock and may call them. Adding the same pair twice keeps one.
using IdleFunction = void (*)(void* context);
void AddIdleFunction(IdleFunction function, void* context);
void RemoveIdleFunction(IdleFunction function, void* context);

}  // namespace platform
